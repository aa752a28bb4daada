// How start-up reads its command line.
#include <gtest/gtest.h>

#include "app/startup.h"

namespace velomire {
namespace {

TEST(CommandLine, JoinsTheArgumentsWithBlanks) {
  char program[] = "velomire";
  char first[] = "a b";
  char second[] = "/w";
  char* argv[] = {program, first, second, nullptr};
  EXPECT_EQ(CommandLineText(3, argv), "a b /w");
  EXPECT_EQ(CommandLineText(1, argv), "");
}

TEST(CommandLine, FindsTheUnattendedSwitchAnywhereInAnyCase) {
  const struct {
    const char* text;
    bool unattended;
  } cases[] = {
      {"/W", true}, {"/w", true},  {"/Wait", true}, {"c:/work", true}, {"x /W y", true},
      {"", false},  {"-w", false}, {"W/", false},   {"/ W", false},    {"\\W", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasUnattendedSwitch(c.text), c.unattended) << c.text;
}

}  // namespace
}  // namespace velomire
