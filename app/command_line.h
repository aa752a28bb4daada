// The program's command line: the switches it knows, and "/W", which counts anywhere in the text
// that is not a switch's value, in any case, so that scheduled tasks written for it keep working.
#pragma once

#include <string>
#include <vector>

namespace velomire {

enum class Action { kWindow, kUnattended, kHelp, kVersion, kMap, kPreview };

// One "--map X=DIR": the drive letter (upper case) and the folder as given.
struct DriveMapping {
  char drive = 'C';
  std::string folder;
};

struct CommandLine {
  Action action = Action::kWindow;
  // The file "--settings" names, or empty.
  std::string settings_file;
  std::vector<DriveMapping> mappings;
  // The words beside "/W" that are neither a switch nor the word holding "/W": ignored, and said
  // so, since a settings file given without "--settings" would otherwise be dropped unseen.
  std::vector<std::string> ignored;
  // Why the command line is refused, as one line; empty when it is not.
  std::string error;
};

// Reads the arguments after the program name. "--help", "-h" and "/?" win over everything else,
// then "--version". A word starting with "-" that is no switch of the program is refused, even
// beside "/W"; other text is refused unless the command line holds "/W", and so are two of
// "--map", "--preview" and "/W" together.
CommandLine ParseCommandLine(int argc, char** argv);

// The short usage "--help" prints: the switches, the settings file in use and why, the exit
// statuses and where to read more.
std::string UsageText(const std::string& settings_path, const std::string& settings_reason);

}  // namespace velomire
