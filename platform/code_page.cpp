/*
 * Converts text between code page 1252, UTF-16, UTF-8 and, on Windows, the system's code pages.
 * The 1252 conversions share one 32-entry table, read by index towards Unicode and searched
 * towards bytes. UTF-8 is checked by stepping a single decoder through the text, so validity means
 * the same wherever it is asked. On Windows, conversions between two 8-bit encodings pass through
 * UTF-16; elsewhere the narrow text is kept as it is if it is UTF-8 and otherwise read as 1252.
 * The `lossy` flags are only ever raised here, so a caller sets them to false first and may
 * collect several conversions in one.
 */
#include "platform/code_page.h"

#include <array>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velomire {
namespace {

// The characters of the bytes 0x80 to 0x9F; the undefined ones map to the C1 control of the
// same value, which keeps them round-trip safe.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The byte of `c`, or '?' with `lossy` set.
char Cp1252Byte(char32_t c, bool& lossy) {
  // Outside 0x80 to 0x9F the byte equals the code point. Within it the table decides: U+20AC is
  // entry 0 and gives byte 0x80, U+0081 gives 0x81, but U+0080 is not in the table and gives "?".
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  lossy = true;
  return '?';
}

}  // namespace

char32_t Cp1252Character(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

std::u16string Utf16FromCp1252(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    text += static_cast<char16_t>(Cp1252Character(static_cast<unsigned char>(byte)));
  }
  return text;
}

std::string Cp1252FromUtf16(std::u16string_view text, bool& lossy) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A character beyond the first 65536 takes two units and gives one "?".
    const bool pair =
        IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    if (pair) ++i;
    // U+FFFD stands in for the pair because it has no byte in the table, so it takes the "?" path
    // and sets `lossy`. A lone surrogate ends there too.
    bytes += Cp1252Byte(pair ? 0xFFFD : text[i], lossy);
  }
  return bytes;
}

#ifdef _WIN32

namespace {

// Calls the system twice, first without a buffer to learn the length, then to fill it. Empty text
// returns early because the system call reports a size of 0 as an error. On false, `wide` is left
// empty.
bool Widen(unsigned code_page, DWORD flags, std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
  return true;
}

}  // namespace

// Without the strict flag a malformed sequence does not make the conversion fail; if the call
// fails for another reason, the result is empty.
std::wstring WideFromCodePage(unsigned code_page, std::string_view text) {
  std::wstring wide;
  (void)Widen(code_page, 0, text, wide);
  return wide;
}

bool ExactWideFromCodePage(unsigned code_page, std::string_view text, std::wstring& wide) {
  return Widen(code_page, MB_ERR_INVALID_CHARS, text, wide);
}

std::string CodePageFromWide(unsigned code_page, std::wstring_view wide, bool& lossy) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8, also as the ANSI code page of a system set to it, takes neither the flags nor the
  // question of a default character.
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8);
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  std::string narrow(
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, used), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, narrow.data(),
                      static_cast<int>(narrow.size()), nullptr, used);
  // For UTF-8 `used` is null, so `used_default` stays FALSE and the caller's flag is left as it
  // was.
  lossy = lossy || used_default != FALSE;
  return narrow;
}

#endif  // _WIN32

// `at` must be below `text.size()`, since the first byte is read unchecked. After a false return
// `code_point` may hold a partial value and must not be used.
bool NextUtf8CodePoint(std::string_view text, size_t& at, char32_t& code_point) {
  const auto byte = static_cast<unsigned char>(text[at]);
  size_t length = 1;
  char32_t minimum = 0;
  if (byte < 0x80) {
    code_point = byte;
  } else if ((byte & 0xe0) == 0xc0) {
    length = 2, minimum = 0x80, code_point = byte & 0x1f;
  } else if ((byte & 0xf0) == 0xe0) {
    length = 3, minimum = 0x800, code_point = byte & 0x0f;
  } else if ((byte & 0xf8) == 0xf0) {
    length = 4, minimum = 0x10000, code_point = byte & 0x07;
  } else {
    ++at;
    return false;
  }
  // Compared by subtraction, so a sequence cut off by the end of the text is refused before any
  // byte past it is read.
  if (text.size() - at < length) {
    ++at;
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(next)) {
      // Moves past the lead byte alone, so the byte that broke the sequence is looked at next: in
      // E2 41 the 41 is still read as "A".
      ++at;
      return false;
    }
    code_point = (code_point << 6) | (next & 0x3f);
  }
  // `minimum` is the smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  if (code_point < minimum || code_point > 0x10ffff ||
      (code_point >= 0xd800 && code_point <= 0xdfff)) {
    ++at;
    return false;
  }
  at += length;
  return true;
}

bool IsUtf8(std::string_view text) {
  char32_t code_point;
  for (size_t at = 0; at < text.size();) {
    if (!NextUtf8CodePoint(text, at, code_point)) return false;
  }
  return true;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
    return;
  }
  int continuation_bytes = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLead[] = {0, 0xc0, 0xe0, 0xf0};
  // The lead byte takes the top bits, and each following byte six more. U+20AC has two
  // continuation bytes: 0xE0 | 2 gives E2, then come 82 and AC.
  out += static_cast<char>(kLead[continuation_bytes] | (code_point >> (6 * continuation_bytes)));
  while (continuation_bytes-- > 0) {
    out += static_cast<char>(0x80 | ((code_point >> (6 * continuation_bytes)) & 0x3f));
  }
}

#ifdef _WIN32
bool KeepsUnicodeTextAsUtf8() { return false; }

std::string NarrowFromUtf8(std::string_view utf8, bool& lossy) {
  return CodePageFromWide(CP_ACP, WideFromCodePage(CP_UTF8, utf8), lossy);
}

std::string Utf8FromNarrow(std::string_view narrow) {
  bool lossy = false;
  // The flag can be dropped because a conversion to UTF-8 never sets it.
  return CodePageFromWide(CP_UTF8, WideFromCodePage(CP_ACP, narrow), lossy);
}
#else
bool KeepsUnicodeTextAsUtf8() { return true; }

std::string NarrowFromUtf8(std::string_view utf8, bool& lossy) {
  if (!IsUtf8(utf8)) lossy = true;
  return std::string(utf8);
}

std::string Utf8FromNarrow(std::string_view narrow) {
  // Decided for the text as a whole: one invalid byte makes every byte count as 1252. A lone E9
  // becomes C3 A9.
  if (IsUtf8(narrow)) return std::string(narrow);
  std::string utf8;
  for (const char c : narrow) AppendUtf8(Cp1252Character(static_cast<unsigned char>(c)), utf8);
  return utf8;
}
#endif  // _WIN32

}  // namespace velomire
