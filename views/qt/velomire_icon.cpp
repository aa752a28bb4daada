/*
 * Decodes the compiled-in XPM into a QImage, which VelomireIcon wraps as a QIcon.
 */
#include "views/qt/velomire_icon.h"

#include <QPixmap>

#include "views/qt/velomire.xpm"

namespace velomire {

QImage VelomireIconImage() { return QImage(velomire_xpm); }

QIcon VelomireIcon() { return QIcon(QPixmap::fromImage(VelomireIconImage())); }

}  // namespace velomire
