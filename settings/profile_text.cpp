/*
 * Turns a profile file's bytes into text and back, choosing the encoding by the byte-order mark
 * alone. Decoding strips the mark and yields UTF-8 for a marked file, while unmarked bytes pass
 * through unchanged as kAnsi. A failed decode still fills the text, so callers must look at
 * `problem` before using it. Encoding takes the encoding that decoding reported and puts the mark
 * back, so a file can be rewritten in its own form.
 */
#include "settings/profile_text.h"

#include <cstdint>

#include "platform/code_page.h"

namespace velomire {
namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LeMark = "\xff\xfe";
constexpr std::string_view kUtf16BeMark = "\xfe\xff";
constexpr char32_t kReplacement = 0xfffd;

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
  // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, giving 0xD83D then 0xDE00,
  // or bytes 3D D8 00 DE in little-endian order.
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
  // An odd last byte is half a unit: the loop stops before it, and the text is reported as not
  // valid.
  bool valid = bytes.size() % 2 == 0;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t code_point = unit_at(at);
    // The bound on `at + 3` keeps unit_at inside the bytes. A high surrogate without its low one
    // consumes only itself, so D800 0041 becomes U+FFFD and then "A".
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
    // Unmarked UTF-16 usually ends here too, since its "A" is the bytes 41 and 00.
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
    // The loop has no step of its own: NextUtf8CodePoint has to advance `at`, even when it fails.
    if (!NextUtf8CodePoint(text, at, code_point)) code_point = kReplacement;
    AppendUtf16(code_point, big_endian, bytes);
  }
  return bytes;
}

bool NarrowTextIsUtf8(ProfileEncoding encoding) {
  return encoding != ProfileEncoding::kAnsi && KeepsUnicodeTextAsUtf8();
}

}  // namespace velomire
