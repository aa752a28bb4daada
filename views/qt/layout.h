// The layout table in Qt's terms: the pixel rectangle of each control of the setup window.
#pragma once

#include <QRect>

#include "app/setup_layout.h"

namespace velomire {

inline QRect ToPixels(const TwipRect& r) {
  return QRect(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
               TwipsToPixels(r.height));
}

}  // namespace velomire
