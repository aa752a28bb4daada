// The program keeps its texts as bytes of the Windows ANSI code page (1252), or as UTF-8 where they
// come from a UTF-8 or UTF-16 settings file; the widgets show QStrings. These conversions are the
// only crossing, and a text decoded and encoded again comes back byte for byte, whatever bytes it
// holds.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "settings/profile_text.h"

namespace velomire {

inline QString DecodeAnsi(std::string_view bytes) {
  return QString::fromStdU16String(Utf16FromCp1252(bytes));
}

// The inverse of DecodeAnsi; a character the code page cannot hold becomes "?" and sets `lossy`.
inline std::string EncodeAnsi(const QString& text, bool& lossy) {
  return Cp1252FromUtf16(text.toStdU16String(), lossy);
}

// A setting's text: UTF-8 when the settings file's texts are (`utf8`), else ANSI.
inline QString DecodeSetting(std::string_view bytes, bool utf8) {
  return utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
              : DecodeAnsi(bytes);
}

// The inverse of DecodeSetting; `lossy` is set for a character the text cannot hold.
inline std::string EncodeSetting(const QString& text, bool utf8, bool& lossy) {
  if (!utf8) return EncodeAnsi(text, lossy);
  const QByteArray bytes = text.toUtf8();
  if (QString::fromUtf8(bytes) != text) lossy = true;  // a lone surrogate
  return bytes.toStdString();
}

// A message's text, which may join ANSI texts of the BBS and UTF-8 settings: read as the
// settings reader reads the program's texts into a Unicode file.
inline QString DecodeMessage(std::string_view bytes) {
  return QString::fromStdString(Utf8FromNarrow(bytes));
}

}  // namespace velomire
