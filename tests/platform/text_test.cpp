/*
 * Pins down the text helpers with tables of inputs and exact results: reading a leading number,
 * cutting trailing blanks, and ASCII-only case handling. The tests share no state and can run in
 * any order. Several inputs hold a NUL or bytes above 127, so the helpers must go by length and
 * leave such bytes alone.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace velomire {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct NumberCase {
  std::string text;
  double expected;
};

// One sign is read, then digits with at most one point; an exponent is not, so "1e5" gives 1. The
// literal with the NUL is split because "\04" would be a single octal escape. 400 nines pass the
// largest double, about 1.8e308, and give infinity, while 400 leading zeros add nothing.
const NumberCase kNumberCases[] = {
    {"12", 12},
    {" 0", 0},
    {"-1", -1},
    {"  -0.5x", -0.5},
    {".5", 0.5},
    {"-.25", -0.25},
    {"1.", 1},
    {"+7", 7},
    {"007", 7},
    {"6-", 6},
    {"1e5", 1},
    {"1.5.5", 1.5},
    {"+-1", 0},
    {"-", 0},
    {".", 0},
    {"", 0},
    {"abc", 0},
    {"\t5", 0},  // only blanks are skipped
    {"- 1", 0},
    {"3\0"
     "4"s,
     3},
    {"0.1", 0.1},
    {"0.30000000000000004", 0.30000000000000004},
    {std::string(400, '9'), HUGE_VAL},
    {"-" + std::string(400, '9'), -HUGE_VAL},
    {std::string(400, '0') + "12", 12},
    {"0." + std::string(400, '0') + "1", 0},
    {"1." + std::string(400, '0') + "1", 1},
};

TEST(ParseNumberTest, TakesTheLeadingNumber) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    // The comparison is exact, so 0.30000000000000004 must not come out as 0.3. It also takes -0.0
    // for 0, which is why the sign of zero has its own test.
    EXPECT_EQ(ParseNumber(c.text), c.expected);
  }
}

TEST(ParseNumberTest, TextWithoutANumberGivesPositiveZero) {
  for (const std::string_view text : {"-"sv, "-0"sv, "-abc"sv, "-0.000"sv}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(std::signbit(ParseNumber(text)));
  }
}

TEST(TrimTrailingBlanksTest, CutsOnlyTrailingBlanks) {
  // A blank is a space and nothing else: "a \t  " loses two spaces and stops at the tab.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"USERS.DAT   ", "USERS.DAT"},
      {"  lead", "  lead"},
      {"tab\t", "tab\t"},
      {"a \t  ", "a \t"},
      {"    ", ""},
      {"", ""},
      {"in side ", "in side"},
      {"x\0 "sv, "x\0"sv},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimTrailingBlanks(text), expected);
}

TEST(AsciiCaseTest, OnlyAsciiLettersChangeCase) {
  // The characters @ [ ` { border the letter ranges, and \xe4 and \xc4 differ by 0x20 just as 'a'
  // and 'A' do, so a careless range or bit trick shows up here.
  EXPECT_EQ(AsciiUpper("c:\\Tarquel\\hello1 \xe4\xc4{}@[`"), "C:\\TARQUEL\\HELLO1 \xe4\xc4{}@[`");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Files Setup", "FILES setup"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xe4", "\xc4"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("Hello", "Hello "));
}

}  // namespace
}  // namespace velomire
