// The program keeps its texts as bytes of the Windows ANSI code page (1252); the widgets show
// QStrings. These two conversions are the only crossing, and a text decoded and encoded again
// comes back byte for byte, whatever bytes it holds.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velomire {

// Each byte becomes one character; the five bytes 1252 leaves undefined keep their own code.
QString DecodeAnsi(std::string_view bytes);

// The inverse of DecodeAnsi; a character the code page cannot hold becomes "?".
std::string EncodeAnsi(const QString& text);

}  // namespace velomire
