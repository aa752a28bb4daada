// The program keeps its texts as bytes of the Windows ANSI code page (1252); the widgets show
// QStrings. These two conversions are the only crossing, and a text decoded and encoded again
// comes back byte for byte, whatever bytes it holds.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace velomire {

inline QString DecodeAnsi(std::string_view bytes) {
  return QString::fromStdU16String(Utf16FromCp1252(bytes));
}

// The inverse of DecodeAnsi; a character the code page cannot hold becomes "?" and sets `lossy`.
inline std::string EncodeAnsi(const QString& text, bool& lossy) {
  return Cp1252FromUtf16(text.toStdU16String(), lossy);
}

}  // namespace velomire
