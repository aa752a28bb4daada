#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/exit_status.h"
#include "app/generation.h"
#include "app/run_log.h"
#include "app/run_messages.h"
#include "platform/identity.h"
#include "platform/input_file.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velomire {

bool HasUnattendedSwitch(const std::string& command_line) {
  return AsciiUpper(command_line).find("/W") != std::string::npos;
}

namespace {

namespace fs = std::filesystem;

void SayOnStandardError(std::string_view text);

}  // namespace

SettingsChoice ChooseSettingsFile(const std::string& named, bool make_folder) {
  SettingsChoice choice;
  std::string directory;
  const Status found = ExecutableDirectory(directory);
  if (found.ok()) choice.program_folder = directory;
  if (!named.empty()) {
    std::error_code error;
    const fs::path absolute = fs::absolute(NativePath(named), error);
    choice.path = error ? named : NarrowName(absolute.lexically_normal());
    choice.reason = "named with --settings";
    choice.named = true;
    return choice;
  }
  choice.status = found;
  bool there = false;
  choice.path = FindSettingsFile(directory, &there);
  choice.reason = "beside the program";
  // A directory the program cannot name holds no settings file it could trust to be its own.
  if (!choice.status.ok() || there) return choice;
  const std::string folder = SettingsFolderAway(directory);
  if (folder.empty()) return choice;
  choice.path = JoinPath(folder, kSettingsFileName);
  choice.reason = "the program's folder " + directory + " holds none, and none is made there";
  std::error_code error;
  if (make_folder) fs::create_directories(folder, error);
  return choice;
}

ProgramState StartUp(const SettingsChoice& choice) {
  ProgramState state;
  state.SettingsPath = choice.path;
  state.settings_named = choice.named;
  state.settings_status = choice.status;
  // Before anything is read, a run as root takes the identity of the account whose settings
  // these are; settings that yet another account can change end it, whatever it was to do.
  InputFile settings_file;
  if (state.settings_status.ok()) {
    if (Status acted = ActAsSettingsOwner(choice.path, settings_file); !acted.ok()) {
      SayOnStandardError(acted.ToString());
      std::exit(kExitNotWritten);
    }
  }
  if (state.settings_status.ok()) {
    state.settings_status =
        LoadSettings(state.SettingsPath, state.settings, &state.settings_notes, &settings_file);
  }
  return state;
}

namespace {

void SayOnStandardError(std::string_view text) {
  const std::string line = "velomire: " + WithControlBytesShown(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The steps before a generation: the settings sound, the BBS configuration read through
// `rules`, the run's own.
Status PrepareRun(ProgramState& state, const PathRules& rules) {
  FailWritesPastSizeLimit();
  Status status = state.settings_status;
  if (status.ok()) status = NamedSettingsFileThere(state);
  if (status.ok()) status = CheckSettingsInUse(state.settings, state.SettingsPath);
  if (status.ok()) status = ReadBbsConfiguration(state, rules);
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
  const PathRules rules = state.Paths();
  Status status = PrepareRun(state, rules);
  GeneratedScreens generated;
  if (status.ok()) status = GenerateScreens(state, rules, generated);
  std::vector<std::string> said;
  const int exit_status = Report(state, status, generated.notes, said, generated.failed_setting);
  // A record that cannot be kept is said on standard error; the run's own exit status stands.
  if (Status logged = KeepRunRecord(state.SettingsPath, generated, status.ok(), said);
      !logged.ok()) {
    SayOnStandardError("warning: this run's record is not in the log: " + logged.ToString());
  }
  return exit_status;
}

int RunPreview(ProgramState& state) {
  const PathRules rules = state.Paths();
  Status status = PrepareRun(state, rules);
  PreviewedScreens previewed;
  if (status.ok()) status = PreviewScreens(state, rules, previewed);
  std::vector<std::string> said;
  if (status.ok()) {
    for (const std::string& file : previewed.files) {
      previewed.shown += file;
      previewed.shown += kOutputLineEnd;
    }
    WriteStandardOutput(previewed.shown);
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
