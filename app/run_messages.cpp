/*
 * Words what the program tells the sysop about failures, missing files and drives without a
 * mapping. FailureLine is the centre: it takes a failed Status and adds, in brackets, where the
 * path came from, where it was looked for and a command that would map its drive. An empty string
 * means there is nothing to say, and Joined drops such parts, so the helpers' results need no test
 * first. The state is only read, and RunWarnings needs the settings and the BBS information loaded
 * before it is called.
 */
#include "app/run_messages.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/text.h"
#include "screens/screen_writer.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

// The texts of OriginOf and RunWarnings spell out 20 themselves and have to change with this.
constexpr int kUserFileLine = 20;

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    // Skipping here keeps separators from doubling: "a", "" and "b" joined with "; " give "a; b".
    if (part.empty()) continue;
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Where a setting's value came from: the key in the settings file, or its default.
std::string SettingOrigin(const ProgramState& state, std::string_view key, bool given) {
  if (given) return std::string(key) + " in " + state.SettingsPath;
  std::error_code error;
  const bool file_exists = fs::exists(state.SettingsPath, error);
  return "the default " + std::string(key) + ", as " +
         (file_exists ? state.SettingsPath + " sets none" : "there is no " + state.SettingsPath);
}

// Where the program took `path` from, or "" for a path of its own. `setting`, when given, is the
// one setting to look at.
std::string OriginOf(const ProgramState& state, std::string_view path, std::string_view setting) {
  const Settings& settings = state.settings;
  const SettingsNotes& notes = state.settings_notes;
  if (!state.settings_given.empty() && path == state.settings_given) {
    return "named with --settings; looked for in " +
           fs::path(state.SettingsPath).parent_path().string();
  }
  // With no setting named, every key is open and the first match wins, so a path that only the two
  // screens share is put down to HelloScreen. Naming "BulletinScreen" closes the other keys.
  const auto considered = [&](std::string_view key) { return setting.empty() || setting == key; };
  if (path == settings.DatFile && considered("DatFile")) {
    return SettingOrigin(state, "DatFile", notes.dat_file_given);
  }
  const struct {
    const std::string& value;
    const char* key;
    bool given;
  } screens[] = {
      {settings.HelloScreen, "HelloScreen", notes.hello_screen_given},
      {settings.BulletinScreen, "BulletinScreen", notes.bulletin_screen_given},
  };
  for (const auto& screen : screens) {
    if (!considered(screen.key)) continue;
    if (path == screen.value) return SettingOrigin(state, screen.key, screen.given);
    if (path == ColourPath(screen.value)) {
      return SettingOrigin(state, screen.key, screen.given) + ", with \"c\" added";
    }
  }
  // Either side may carry trailing blanks that the other has lost, so both are trimmed before they
  // are compared.
  const std::string_view user_file = TrimTrailingBlanks(state.bbs.UserFilePath);
  if (setting.empty() && !user_file.empty() && TrimTrailingBlanks(path) == user_file) {
    return "line 20 of " + settings.DatFile;
  }
  return "";
}

// Splits a configuration line into words; a word in double quotes may hold blanks.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const bool quoted = line[at] == '"';
    const size_t begin = quoted ? at + 1 : at;
    // A quote that is never closed gives npos, and substr then stops at the end of the line, so
    // the rest becomes one word. The line mount c "/a b" gives three words: mount, c and /a b.
    const size_t end = line.find_first_of(quoted ? "\"" : " \t", begin);
    words.emplace_back(line.substr(begin, end - begin));
    at = end == std::string_view::npos ? line.size() : end + 1;
  }
  return words;
}

// The folder that "mount X folder" in the [autoexec] section of a DOSBox configuration gives
// drive `drive`, or "".
std::string DosBoxMount(const fs::path& file, char drive) {
  std::ifstream in(file);
  bool in_autoexec = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.starts_with('[')) {
      in_autoexec = EqualsIgnoringAsciiCase(trimmed, "[autoexec]");
      continue;
    }
    const std::vector<std::string> words = Words(trimmed);
    if (!in_autoexec || words.size() < 3 || !EqualsIgnoringAsciiCase(words[0], "mount")) continue;
    // `drive` has to be upper case, since the word from the file is raised to match it. A third
    // word starting with "-" is an option and not a folder.
    if (AsciiUpper(words[1]) != std::string(1, drive) || words[2].starts_with('-')) continue;
    return MappedFolder(words[2], file.parent_path().string());
  }
  return "";
}

// `word` as a POSIX shell takes it back: as it is when it holds only characters the shell leaves
// alone, else in single quotes (a quote inside as '\'').
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=+,@%-";
  // An empty word has to be quoted too, or the shell would drop it; "~" is not in the list, so a
  // word holding one is quoted and not expanded.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote added
  // and the string opened again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The folder a screen file goes in, on this system, when it does not exist; "" otherwise.
std::string MissingFolderOf(const ProgramState& state, std::string_view path) {
  std::string system_path;
  if (!state.Paths().Resolve(path, system_path).ok()) return "";
  const fs::path folder = fs::path(system_path).parent_path();
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return "";
  return folder.string();
}

struct Candidate {
  std::string owner;  // "DOSEMU" or the DOSBox configuration
  std::string folder;
};

// The folders the running account's own DOSEMU and DOSBox give `drive`, those that exist.
std::vector<Candidate> EmulatorFolders(char drive) {
  std::vector<Candidate> candidates;
  const std::string home = HomeFolder();
  if (home.empty()) return candidates;
  std::error_code error;
  if (drive == 'C') candidates.push_back({"DOSEMU", home + "/.dosemu/drive_c"});
  std::vector<fs::path> configurations;
  // Without a .dosbox folder the iterator starts out equal to `end`, and a failure while stepping
  // ends the loop; neither is reported.
  for (fs::directory_iterator it(home + "/.dosbox", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("dosbox") && name.ends_with(".conf")) configurations.push_back(it->path());
  }
  // A directory is listed in no fixed order; sorting keeps the proposal the same from run to run.
  std::sort(configurations.begin(), configurations.end());
  for (const fs::path& file : configurations) {
    candidates.push_back({"DOSBox (" + file.string() + ")", DosBoxMount(file, drive)});
  }
  // Also drops the DOSBox files without a fitting mount, whose folder is "".
  std::erase_if(candidates, [](const Candidate& candidate) {
    std::error_code unused;
    return candidate.folder.empty() || !fs::is_directory(candidate.folder, unused);
  });
  return candidates;
}

// What the sysop can type to map the drive of `path`: the folder the account's DOSEMU or DOSBox
// gives it when one does and the map names another, else the form of the command when
// `or_the_form` is set, else "".
std::string MapProposal(const ProgramState& state, std::string_view path, bool or_the_form) {
  const char drive = DriveLetter(path);
  const std::string letter(1, drive);
  const std::string command =
      ShellWord(state.program_file) +
      (state.settings_named ? " --settings " + ShellWord(state.SettingsPath) : "") + " --map ";
  const auto mapped = state.settings.Drives.find(drive);
  for (const Candidate& candidate : EmulatorFolders(drive)) {
    // Proposing a folder the map already gives would change nothing, so the next candidate is
    // tried; the two are compared as text.
    if (mapped != state.settings.Drives.end() && mapped->second == candidate.folder) continue;
    // Letter and folder are quoted as one word: C and /home/a b give --map 'C=/home/a b'.
    return candidate.owner + " has " + letter + ": in " + candidate.folder + ": " + command +
           ShellWord(letter + "=" + candidate.folder);
  }
  return or_the_form ? "map it with " + command + letter + "=<folder>" : "";
}

}  // namespace

std::string DriveMapReason(const ProgramState& state, std::string_view path) {
  const std::string fault = state.Paths().DriveMapFault(path);
  if (fault.empty()) return "";
  return fault + "; " + MapProposal(state, path, true);
}

Status NamedSettingsFileThere(const ProgramState& state) {
  std::error_code error;
  if (state.settings_given.empty() || fs::exists(state.SettingsPath, error)) return Status();
  // exists() said only that the file is not there, so ENOENT is supplied by hand; the status names
  // the path as typed.
  return Status::FromErrno(state.settings_given, ENOENT);
}

// `setting` picks the key to blame when two settings hold one path. For a screen on a mapped drive
// the status text may be followed by "(HelloScreen in /bbs/v.ini; looked for /dos/hello)".
std::string FailureLine(const ProgramState& state, const Status& status, std::string_view setting) {
  const std::string& path = status.path();
  std::vector<std::string> notes{OriginOf(state, path, setting)};
  const std::string fault = state.Paths().DriveMapFault(path);
  std::string system_path;
  if (!fault.empty()) {
    // An unmapped drive is the reason itself already.
    if (status.reason().find(fault) == std::string::npos) notes.push_back(fault);
    notes.push_back(MapProposal(state, path, true));
  } else if (state.Paths().Resolve(path, system_path).ok() && system_path != path) {
    notes.push_back("looked for " + system_path);
    // The path resolves but the file is not there, so the map may name the wrong folder: a command
    // is shown only when an emulator gives a different one.
    if (status.IsNotFound() && HasDriveLetter(path)) {
      notes.push_back(MapProposal(state, path, false));
    }
  }
  const std::string said = Joined(notes, "; ");
  std::string failure = status.ToString();
  // A screen file need not exist before it is written, so "not found" points at its folder. When
  // that is missing, this text replaces the status text and the notes stay.
  if (const std::string folder =
          setting.ends_with("Screen") && status.IsNotFound() ? MissingFolderOf(state, path) : "";
      !folder.empty()) {
    failure = path + ": the folder " + folder + " does not exist";
  }
  return failure + (said.empty() ? "" : " (" + said + ")");
}

std::string IgnoredWordsWarning(const ProgramState& state) {
  if (state.ignored_arguments.empty()) return "";
  std::vector<std::string> quoted;
  for (const std::string& word : state.ignored_arguments) quoted.push_back('"' + word + '"');
  return Joined(quoted, " ") + " beside /W " + (quoted.size() == 1 ? "is" : "are") +
         " ignored; the settings file used is " + state.SettingsPath +
         " (another is named with --settings FILE)";
}

std::vector<std::string> RunWarnings(const ProgramState& state) {
  std::vector<std::string> warnings;
  if (std::string ignored = IgnoredWordsWarning(state); !ignored.empty()) {
    warnings.push_back(std::move(ignored));
  }
  warnings.insert(warnings.end(), state.settings_notes.warnings.begin(),
                  state.settings_notes.warnings.end());
  const std::string dat_file =
      state.settings.DatFile + " (" + OriginOf(state, state.settings.DatFile, "DatFile") + ")";
  const std::string_view user_file = TrimBlanks(state.bbs.UserFilePath);
  if (state.bbs.line_count < kUserFileLine) {
    warnings.push_back(dat_file + " has " + std::to_string(state.bbs.line_count) +
                       " lines, not the 20 or more of a BBS configuration: it names no user file "
                       "(line 20), so the screens say there are no birthdays");
  } else if (user_file.empty()) {
    warnings.push_back("line 20 of " + state.settings.DatFile +
                       " is empty: it names no user file, so the screens say there are no "
                       "birthdays");
  }
  return warnings;
}

std::string MissingUserFileWarning(const ProgramState& state) {
  // The scan reports a missing user file by a flag and not by a failure, so a status is made here
  // for FailureLine to word.
  const Status missing = Status::FromErrno(std::string(TrimBlanks(state.bbs.UserFilePath)), ENOENT);
  return "the user file " + FailureLine(state, missing) +
         ": the screens say there are no birthdays";
}

}  // namespace velomire
