// Fuzz target for ParseNumber against a reference: the longest start of the text made of
// blanks, an optional sign, digits and an optional "." with more digits, read by strtod. Without
// a digit in it the number is 0.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace velomire::fuzz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double Reference(std::string_view text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  const size_t begin = at;
  if (text[at] == '+' || text[at] == '-') ++at;
  size_t digits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) ++digits;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) ++digits;
  }
  if (digits == 0) return 0;
  // The program never changes the locale, so strtod reads "." as the decimal point.
  const std::string number(text.substr(begin, at - begin));
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace
}  // namespace velomire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace velomire::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double parsed = velomire::ParseNumber(text);
  const double expected = Reference(text);
  const std::string shown = Shown(text.substr(0, 80));
  Require(!std::isnan(parsed), "NaN from " + shown);
  if (std::fabs(expected) < DBL_MIN) {
    // Below the normal range either reading is fair: the value itself, rounded, or 0.
    Require(parsed == expected || parsed == 0, "a tiny number misread: " + shown);
  } else {
    // Both readings round correctly, so they agree to the last bit; an overflow is infinite.
    Require(parsed == expected, "misread: " + shown);
  }
  // A number is read from the start only: what follows it cannot change it.
  Require(velomire::ParseNumber(std::string(text) + "x9") == parsed,
          "changed by a suffix: " + shown);
  return 0;
}
