/*
 * Parses, trims, escapes and compares 8-bit text byte by byte with fixed ASCII rules, so no result
 * depends on the locale. The functions share no state and work only from their arguments. Both
 * trimming functions return views into the caller's text, which must outlive them, while the
 * escaping and upper-casing ones build new strings.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>

namespace velomire {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

double ParseNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // The digits start after the sign because from_chars rejects a leading '+'; a '-' is applied at
  // the end.
  const size_t begin = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  // from_chars reports overflow and underflow with the same error and leaves the value unset. A
  // nonzero digit before the point means overflow: 1 followed by 400 zeros gives HUGE_VAL, while
  // 0.00…01 with 400 zeros gives 0.
  const bool whole_part_nonzero =
      text.substr(begin, at - begin).find_first_not_of('0') != std::string_view::npos;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
  }
  double value = 0;
  // from_chars rounds correctly; a lone "." or an empty run leaves the value at 0.
  const std::from_chars_result result =
      std::from_chars(text.data() + begin, text.data() + at, value);
  if (result.ec == std::errc::result_out_of_range) value = whole_part_nonzero ? HUGE_VAL : 0.0;
  // "-" and "-0" give 0, not -0, which would print as "-0".
  return negative && value != 0 ? -value : value;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  // Cannot be npos, since a non-blank was found above; " a\t" has begin and end 1, so length 1.
  const size_t end = text.find_last_not_of(kBlanks);
  return text.substr(begin, end - begin + 1);
}

std::string EscapedByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
}

std::string WithControlBytesShown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else {
      shown += EscapedByte(byte);
    }
  }
  return shown;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace velomire
