// The layout table in Qt's terms: the pixel rectangle of each control of the setup window.
#pragma once

#include <QRect>
#include <string_view>

#include "app/setup_layout.h"

namespace velomire {

inline QRect ToPixels(const TwipRect& r) {
  return QRect(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
               TwipsToPixels(r.height));
}

// The place of the control named `name`; an empty rectangle for a name the table lacks.
inline QRect PixelPlaceOf(std::string_view name) { return ToPixels(TwipPlaceOf(name)); }

}  // namespace velomire
