// How start-up reads its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"

namespace velomire {
namespace {

// Tests command-line reading at two levels: HasUnattendedSwitch searches one string for a slash
// directly followed by W in either case, and ParseCommandLine turns an argument array into an
// action, a settings file, drive mappings and an error. The parser tests go through Parsed, which
// builds that array from plain strings. An empty error means the line was accepted, so the tables
// check it beside the action or instead of it.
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

CommandLine Parsed(std::vector<std::string> arguments) {
  // The program name takes index 0, as in main. It goes in before any pointer is taken, because
  // inserting moves the strings and would leave earlier pointers dangling.
  arguments.insert(arguments.begin(), "velomire");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// "/W" counts anywhere but in a switch's value: a settings file or a folder under /work is no
// switch.
TEST(CommandLine, ChoosesWhatToRun) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    const char* settings_file;
  } cases[] = {
      {{}, Action::kWindow, ""},
      {{"--settings", "/work/velomir.INI"}, Action::kWindow, "/work/velomir.INI"},
      {{"--settings=/work/velomir.INI", "/w"}, Action::kUnattended, "/work/velomir.INI"},
      {{"x", "/W", "y"}, Action::kUnattended, ""},
      {{"--preview", "--settings", "b.INI"}, Action::kPreview, "b.INI"},
#ifndef _WIN32
      {{"--map", "c=/work/dos"}, Action::kMap, ""},
#endif
      {{"--version", "/W"}, Action::kVersion, ""},
      {{"--bogus", "--help"}, Action::kHelp, ""},
      {{"/W", "/?"}, Action::kHelp, ""},
  };
  // Help wins even over an unknown argument, and both help and version win over "/W".
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(line.error, "") << shown;
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.settings_file, c.settings_file) << shown;
  }
#ifdef _WIN32
  EXPECT_NE(Parsed({"--map", "c=d:\\dos"}).error, "");
#endif
  // Each value splits at its first "=": "--map=C=/srv" gives drive C and folder "/srv". Letters
  // come back in upper case, and "~" stays unexpanded.
  const CommandLine mapped = Parsed({"--map", "d=~/dos c", "--map=C=/srv"});
  ASSERT_EQ(mapped.mappings.size(), 2u);
  EXPECT_EQ(mapped.mappings[0].drive, 'D');
  EXPECT_EQ(mapped.mappings[0].folder, "~/dos c");
  EXPECT_EQ(mapped.mappings[1].drive, 'C');
  EXPECT_EQ(mapped.mappings[1].folder, "/srv");
}

// A mistyped switch beside "/W" would otherwise run on another board's settings without a word.
TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  // A lone "x" is refused here, though the same word beside "/W" is accepted above.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},         {"--setings", "/srv/b/velomir.INI", "/W"}, {"x"}, {"--settings"},
      {"--preview", "/W"},
  };
  for (const auto& arguments : cases) {
    EXPECT_NE(Parsed(arguments).error, "") << arguments[0];
  }
  EXPECT_EQ(Parsed({"--setings", "/W"}).error,
            "unknown argument \"--setings\" (velomire --help lists the switches)");
}

}  // namespace
}  // namespace velomire
