#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/exit_status.h"
#include "app/generation.h"
#include "app/run_log.h"
#include "app/run_messages.h"
#include "platform/identity.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velomire {

bool HasUnattendedSwitch(const std::string& command_line) {
  return AsciiUpper(command_line).find("/W") != std::string::npos;
}

namespace {

namespace fs = std::filesystem;

void SayOnStandardError(std::string_view text);

#ifndef _WIN32
// The folder a system install keeps the settings in: the XDG base directory for configuration.
std::string ConfigurationFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/velomire";
  }
  return HomeFolder() + "/.config/velomire";
}

// Whether a new settings file may be made beside the program: its folder is writable and not the
// one an installation put the program in, which belongs to the system even for a run as root.
bool MayMakeSettingsIn(const std::string& directory) {
  for (const char* installed : {VELOMIRE_INSTALLED_BIN_DIR, VELOMIRE_PACKAGE_BIN_DIR}) {
    std::error_code error;
    if (fs::equivalent(directory, installed, error)) return false;
  }
  return access(directory.c_str(), W_OK) == 0;
}
#endif

}  // namespace

SettingsChoice ChooseSettingsFile(const std::string& named, bool make_folder) {
  SettingsChoice choice;
  if (!named.empty()) {
    std::error_code error;
    const fs::path absolute = fs::absolute(NativePath(named), error);
    choice.path = error ? named : NarrowName(absolute.lexically_normal());
    choice.reason = "named with --settings";
    choice.named = true;
    return choice;
  }
  std::string directory;
  choice.status = ExecutableDirectory(directory);
  choice.path = FindSettingsFile(directory);
  choice.reason = "beside the program";
  // A directory the program cannot name holds no settings file it could trust to be its own.
  if (!choice.status.ok()) return choice;
#ifndef _WIN32
  std::error_code error;
  if (fs::symlink_status(choice.path, error).type() != fs::file_type::not_found ||
      MayMakeSettingsIn(directory)) {
    return choice;
  }
  const std::string folder = ConfigurationFolder();
  choice.path = folder + "/" + kSettingsFileName;
  choice.reason = "the program's folder " + directory + " holds none, and none is made there";
  if (make_folder) fs::create_directories(folder, error);
#else
  static_cast<void>(make_folder);
#endif
  return choice;
}

ProgramState StartUp(const SettingsChoice& choice) {
  ProgramState state;
  state.SettingsPath = choice.path;
  state.settings_named = choice.named;
  state.settings_status = choice.status;
  // Before anything is read, a run as root takes the identity of the account whose settings
  // these are; settings that yet another account can change end it, whatever it was to do.
  if (state.settings_status.ok()) {
    if (Status acted = ActAsSettingsOwner(choice.path); !acted.ok()) {
      SayOnStandardError(acted.ToString());
      std::exit(kExitNotWritten);
    }
  }
  if (state.settings_status.ok()) {
    state.settings_status = LoadSettings(state.SettingsPath, state.settings, &state.settings_notes);
  }
  return state;
}

namespace {

// A path from a damaged configuration may hold any byte: control bytes (ESC sequences, NUL, line
// ends) are shown as "\xNN", so that the line cannot act on the terminal nor be cut short.
std::string EscapeControlBytes(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
    } else {
      escaped += EscapedByte(byte);
    }
  }
  return escaped;
}

void SayOnStandardError(std::string_view text) {
  const std::string line = "velomire: " + EscapeControlBytes(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The steps before a generation: the settings sound, the BBS configuration read.
Status PrepareRun(ProgramState& state) {
#ifdef SIGXFSZ
  // A file-size limit then fails the write with "File too large" instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  Status status = state.settings_status;
  if (status.ok()) status = NamedSettingsFileThere(state);
  if (status.ok()) status = CheckSettingsInUse(state.settings, state.SettingsPath);
  if (status.ok()) status = ReadBbsConfiguration(state);
  return status;
}

// Says why the run failed (`failed_setting` the setting to blame, when one is), or each warning
// (those of the settings and BBS files, then `notes` from the replacement); the exit status.
int Report(const ProgramState& state, const Status& status, const std::vector<std::string>& notes,
           std::vector<std::string>& said, const std::string& failed_setting = "") {
  if (!status.ok()) {
    said = {FailureLine(state, status, failed_setting)};
    SayOnStandardError(said.front());
    // The words it ignored may be why it ran on this settings file.
    if (const std::string ignored = IgnoredWordsWarning(state); !ignored.empty()) {
      said.push_back("warning: " + ignored);
      SayOnStandardError(said.back());
    }
    return kExitNotWritten;
  }
  said = RunWarnings(state);
  said.insert(said.end(), notes.begin(), notes.end());
  for (std::string& warning : said) {
    warning.insert(0, "warning: ");
    SayOnStandardError(warning);
  }
  return kExitSuccess;
}

}  // namespace

int RunUnattended(ProgramState& state) {
  Status status = PrepareRun(state);
  GeneratedScreens generated;
  if (status.ok()) status = GenerateScreens(state, generated);
  std::vector<std::string> said;
  const int exit_status = Report(state, status, generated.notes, said, generated.failed_setting);
#ifdef _WIN32
  // A scheduled task has no standard error to keep: the record beside the settings file does,
  // with its control bytes shown as on standard error. A record that cannot be kept is said
  // there; the run's own exit status stands.
  for (std::string& line : said) line = EscapeControlBytes(line);
  if (Status logged = AppendRunRecord(state.SettingsPath, RunRecord(generated, status.ok(), said));
      !logged.ok()) {
    SayOnStandardError("warning: this run's record is not in the log: " + logged.ToString());
  }
#endif
  return exit_status;
}

int RunPreview(ProgramState& state) {
  Status status = PrepareRun(state);
  PreviewedScreens previewed;
  if (status.ok()) status = PreviewScreens(state, previewed);
  std::vector<std::string> said;
#ifdef _WIN32
  // The screens' lines end in CR LF already: a text-mode stream would add another CR. The list
  // of files ends its lines the same way.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  constexpr char kLineEnd[] = "\r\n";
#else
  constexpr char kLineEnd[] = "\n";
#endif
  if (status.ok()) {
    for (const std::string& file : previewed.files) previewed.shown += file + kLineEnd;
    std::fwrite(previewed.shown.data(), 1, previewed.shown.size(), stdout);
  }
  return Report(state, status, previewed.notes, said, previewed.failed_setting);
}

int RunMap(const ProgramState& state, const std::vector<DriveMapping>& mappings) {
  std::vector<DriveFolder> drives;
  for (const DriveMapping& mapping : mappings) drives.emplace_back(mapping.drive, mapping.folder);
  if (Status set = SetDrives(state.SettingsPath, drives); !set.ok()) {
    SayOnStandardError(set.ToString());
    return kExitNotWritten;
  }
  const std::string folder = fs::path(state.SettingsPath).parent_path().string();
  for (const DriveMapping& mapping : mappings) {
    const std::string mapped = MappedFolder(mapping.folder, folder);
    std::error_code error;
    if (!fs::is_directory(mapped, error)) {
      SayOnStandardError("warning: " + std::string(1, mapping.drive) + ": is " + mapped +
                         ", which is not a folder that exists");
    }
  }
  return kExitSuccess;
}

}  // namespace velomire
