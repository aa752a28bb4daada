/*
 * Turns the arguments into one CommandLine and builds the text that --help prints.
 * ParseCommandLine works in two stages: the loop only collects what it meets (flags, mappings,
 * ignored words, the first error), and the chain of tests after it picks the action or the
 * refusal. The split is needed because "/W" may come last and still decide whether earlier words
 * are ignored or refused. Where kOnWindows is set, the usage text leaves out the parts on --map
 * and the exit statuses 2 to 4.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/startup.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velomire {
namespace {

// "X=DIR" with one drive letter and a folder.
bool ParseMapping(std::string_view text, DriveMapping& mapping) {
  // "C=/dos" gives drive C and the folder "/dos"; "C=" is too short, and "C:=/dos" fails on its
  // second character.
  if (text.size() < 3 || !IsAsciiLetter(text[0]) || text[1] != '=') return false;
  mapping.drive = DriveLetter(text);
  mapping.folder = std::string(text.substr(2));
  // Only the test trims: a folder of nothing but blanks is refused, while any other is stored with
  // its blanks. A refused mapping may already be filled in, so the caller uses it only on true.
  return !TrimBlanks(mapping.folder).empty();
}

// The value of a switch that takes one: "--settings FILE" or "--settings=FILE". Empty, with
// `missing` set, when there is none.
std::string SwitchValue(std::string_view argument, std::string_view name, int argc, char** argv,
                        int& i, bool& missing) {
  // IsSwitch has matched already, so a longer argument has "=" right after the name and the value
  // starts one past it. "--settings=" yields an empty value without setting `missing`, which is
  // why the caller tests for both.
  if (argument.size() > name.size()) return std::string(argument.substr(name.size() + 1));
  if (i + 1 >= argc) {
    missing = true;
    return "";
  }
  // Stepping the caller's index keeps the value out of the loop: in "--settings /W" the "/W" is a
  // file name and starts no unattended run.
  return argv[++i];
}

// The character after the name must be "=", so "--mapping" is not taken for "--map".
bool IsSwitch(std::string_view argument, std::string_view name) {
  return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                              argument[name.size()] == '=');
}

// Windows has no drive map to write, and its window is built into the program.
constexpr std::string_view kWhereToReadMore =
    kOnWindows ? "More: README.txt beside velomire.exe.\n"
               : "More: man velomire, and README.md (in share/doc/velomire/ of an install, or the\n"
                 "source tree with docs/usage.md and docs/dos-paths.md).\n";
// Empty where ParseCommandLine refuses --map, so that the usage offers no switch that would fail.
constexpr std::string_view kMapSwitch = kOnWindows ? "" : " | --map X=DIR";
constexpr std::string_view kMapLines =
    kOnWindows ? ""
               : "  --map X=DIR       map DOS drive X: to the folder DIR (Linux): ~ is the home\n"
                 "                    folder, a relative DIR is taken from the settings file's\n"
                 "                    folder\n";
constexpr std::string_view kWindowStatuses =
    kOnWindows ? ""
               : "2 no setup window in this build; 3 the window library could not be loaded;\n"
                 "4 no display for the window; ";

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool preview = false;
  std::string first_other;  // the first word that is no switch nor a switch's value
  bool unattended = false;
  std::string unknown_switch;  // refused even beside "/W": a mistyped switch would be lost
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    bool missing = false;
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--preview") {
      preview = true;
    } else if (IsSwitch(argument, "--settings")) {
      line.settings_file = SwitchValue(argument, "--settings", argc, argv, i, missing);
      if ((missing || line.settings_file.empty()) && line.error.empty()) {
        line.error = "--settings needs the settings file's path";
      }
    } else if (IsSwitch(argument, "--map")) {
      const std::string value = SwitchValue(argument, "--map", argc, argv, i, missing);
      if (DriveMapping mapping; ParseMapping(value, mapping)) {
        line.mappings.push_back(std::move(mapping));
      } else if (line.error.empty()) {
        line.error = "--map needs a drive letter and a folder, as in --map C=/home/bbs/dos";
      }
    } else if (argument.starts_with('-')) {
      if (unknown_switch.empty()) unknown_switch = argument;
    } else {
      if (first_other.empty()) first_other = argument;
      if (HasUnattendedSwitch(std::string(argument))) {
        unattended = true;
      } else {
        line.ignored.emplace_back(argument);
      }
    }
  }
  // Without "/W" these words are not ignored but refused below, by way of `first_other`.
  if (!unattended) line.ignored.clear();
  if (help) {
    // An error found in the loop stays set here: "--help --map" returns kHelp with text in
    // `error`, so the action has to be looked at first.
    line.action = Action::kHelp;
  } else if (version) {
    line.action = Action::kVersion;
  } else if (!line.error.empty()) {
    // Kept as it is.
  } else if (kOnWindows && !line.mappings.empty()) {
    // Windows paths go to the system as they are: there is no drive map to write.
    line.error = "--map maps DOS drives on Linux; on Windows the drives are the system's own";
  } else if (!unknown_switch.empty() || (!unattended && !first_other.empty())) {
    const std::string& unknown = unknown_switch.empty() ? first_other : unknown_switch;
    line.error = "unknown argument \"" + unknown + "\" (velomire --help lists the switches)";
  } else if (int(unattended) + int(preview) + int(!line.mappings.empty()) > 1) {
    // Several --map count as one: "--map C=/a --map D=/b" sums to 1 and passes, while "/W
    // --preview" sums to 2.
    line.error = "--map, --preview and /W each run on their own";
  } else if (unattended) {
    line.action = Action::kUnattended;
  } else if (preview) {
    line.action = Action::kPreview;
  } else if (!line.mappings.empty()) {
    line.action = Action::kMap;
  }
  // kWindow is left both for a bare start and for a refused line; `error` tells the two apart.
  return line;
}

std::string UsageText(const std::string& settings_path, const std::string& settings_reason) {
  return std::string("Usage: velomire [--settings FILE] [/W | --preview") +
         std::string(kMapSwitch) +
         "]\n"
         "Writes the birthday screens (HELLO screen and bulletin) of a BBS.\n"
         "\n"
         "  (no switch)       open the setup window\n"
         "  /W                write the screens unattended (cron, a scheduled task)\n"
         "  --preview         check all that /W checks before it writes, print the\n"
         "                    enabled screens in colour and the files /W would write;\n"
         "                    no file is written\n" +
         std::string(kMapLines) +
         "  --settings FILE   use FILE as the settings file (for /W and --preview it\n"
         "                    must exist)\n"
         "  --version         print the version\n"
         "  -h, --help, /?    print this help\n"
         "\n"
         "Settings file: " +
         settings_path + "\n  (" + settings_reason +
         ")\n"
         "\n"
         "Exit statuses: 0 success; 1 nothing written (every screen as it was);\n" +
         std::string(kWindowStatuses) +
         "5 a bad command line.\n"
         "\n" +
         std::string(kWhereToReadMore);
}

}  // namespace velomire
