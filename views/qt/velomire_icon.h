// The program's icon: two cars, a red one above a green one, 32 by 32 pixels in 16 colours. The
// picture lives in velomire.xpm; the window shows it and the build turns it into the installed
// icon files.
#pragma once

#include <QIcon>
#include <QImage>

namespace velomire {

QImage VelomireIconImage();
QIcon VelomireIcon();

}  // namespace velomire
