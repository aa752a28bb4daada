#include "settings/profile_text.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/code_page.h"

namespace velomire {
namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LeMark = "\xff\xfe";
constexpr std::string_view kUtf16BeMark = "\xfe\xff";
constexpr char32_t kReplacement = 0xfffd;

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The code point of the UTF-8 sequence at `at`, which moves past it; false, with `at` moved one
// byte, for a byte that starts no valid sequence (overlong forms and surrogates included).
bool NextCodePoint(std::string_view text, size_t& at, char32_t& code_point) {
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
  if (text.size() - at < length) {
    ++at;
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(next)) {
      ++at;
      return false;
    }
    code_point = (code_point << 6) | (next & 0x3f);
  }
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
    if (!NextCodePoint(text, at, code_point)) return false;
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
  out += static_cast<char>(kLead[continuation_bytes] | (code_point >> (6 * continuation_bytes)));
  while (continuation_bytes-- > 0) {
    out += static_cast<char>(0x80 | ((code_point >> (6 * continuation_bytes)) & 0x3f));
  }
}

void AppendUtf16(char32_t code_point, bool big_endian, std::string& out) {
  const auto unit = [&](char32_t value) {
    const auto high = static_cast<char>(value >> 8);
    const auto low = static_cast<char>(value & 0xff);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  if (code_point < 0x10000) {
    unit(code_point);
    return;
  }
  code_point -= 0x10000;
  unit(0xd800 | (code_point >> 10));
  unit(0xdc00 | (code_point & 0x3ff));
}

DecodedProfile DecodeUtf8(std::string_view bytes) {
  DecodedProfile decoded{ProfileEncoding::kUtf8, std::string(bytes), ""};
  if (!IsUtf8(bytes)) decoded.problem = "not valid UTF-8 after its UTF-8 byte-order mark";
  return decoded;
}

DecodedProfile DecodeUtf16(std::string_view bytes, bool big_endian) {
  DecodedProfile decoded{big_endian ? ProfileEncoding::kUtf16Be : ProfileEncoding::kUtf16Le, "",
                         ""};
  const auto unit_at = [&](size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  bool valid = bytes.size() % 2 == 0;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t code_point = unit_at(at);
    if (code_point >= 0xd800 && code_point <= 0xdbff && at + 3 < bytes.size() &&
        unit_at(at + 2) >= 0xdc00 && unit_at(at + 2) <= 0xdfff) {
      code_point = 0x10000 + ((code_point - 0xd800) << 10) + (unit_at(at + 2) - 0xdc00);
      at += 2;
    } else if (code_point >= 0xd800 && code_point <= 0xdfff) {
      valid = false;
      code_point = kReplacement;
    }
    AppendUtf8(code_point, decoded.text);
  }
  if (!valid) decoded.problem = "not valid UTF-16 after its UTF-16 byte-order mark";
  return decoded;
}

}  // namespace

DecodedProfile DecodeProfile(std::string_view bytes) {
  DecodedProfile decoded;
  if (bytes.starts_with(kUtf8Mark)) {
    decoded = DecodeUtf8(bytes.substr(kUtf8Mark.size()));
  } else if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
    decoded = DecodeUtf16(bytes.substr(2), bytes.starts_with(kUtf16BeMark));
  } else {
    decoded.text = bytes;
  }
  // No editor writes a NUL into a text, and the profile functions would end the line there.
  if (decoded.problem.empty() && decoded.text.find('\0') != std::string::npos) {
    decoded.problem = "not a text file (it holds a NUL character)";
  }
  return decoded;
}

std::string EncodeProfile(std::string_view text, ProfileEncoding encoding) {
  switch (encoding) {
    case ProfileEncoding::kAnsi:
      return std::string(text);
    case ProfileEncoding::kUtf8:
      return std::string(kUtf8Mark) + std::string(text);
    case ProfileEncoding::kUtf16Le:
    case ProfileEncoding::kUtf16Be:
      break;
  }
  const bool big_endian = encoding == ProfileEncoding::kUtf16Be;
  std::string bytes(big_endian ? kUtf16BeMark : kUtf16LeMark);
  char32_t code_point;
  for (size_t at = 0; at < text.size();) {
    if (!NextCodePoint(text, at, code_point)) code_point = kReplacement;
    AppendUtf16(code_point, big_endian, bytes);
  }
  return bytes;
}

#ifdef _WIN32
bool NarrowTextIsUtf8(ProfileEncoding) { return false; }

std::string NarrowFromUtf8(std::string_view utf8, bool& lossy) {
  return CodePageFromWide(CP_ACP, WideFromCodePage(CP_UTF8, utf8), lossy);
}

std::string Utf8FromNarrow(std::string_view narrow) {
  bool lossy = false;
  return CodePageFromWide(CP_UTF8, WideFromCodePage(CP_ACP, narrow), lossy);
}
#else
bool NarrowTextIsUtf8(ProfileEncoding encoding) { return encoding != ProfileEncoding::kAnsi; }

std::string NarrowFromUtf8(std::string_view utf8, bool& lossy) {
  if (!IsUtf8(utf8)) lossy = true;
  return std::string(utf8);
}

std::string Utf8FromNarrow(std::string_view narrow) {
  if (IsUtf8(narrow)) return std::string(narrow);
  std::string utf8;
  for (const char c : narrow) AppendUtf8(Cp1252Character(static_cast<unsigned char>(c)), utf8);
  return utf8;
}
#endif

}  // namespace velomire
