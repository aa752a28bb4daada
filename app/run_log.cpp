#include "app/run_log.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/locked_log.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velomire {
namespace {

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // One thread: localtime's shared result is used at once.
  // cppcheck-suppress localtimeCalled
  if (const std::tm* local = std::localtime(&now); local != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  return text;
}

}  // namespace

std::string RunRecord(const GeneratedScreens& generated, bool written,
                      const std::vector<std::string>& said) {
  std::string record = LocalTimeText() + " ";
  if (written) {
    record += "wrote " + std::to_string(generated.files_written) + " screens, " +
              std::to_string(generated.birthdays) + " birthdays";
  }
  for (const std::string& line : said) {
    if (record.back() != ' ') record += "; ";
    record += line;
  }
  return record;
}

std::string WithRecord(std::string log, const std::string& record, size_t limit) {
  if (!log.empty() && log.back() != '\n') log += "\r\n";
  log += record + "\r\n";
  size_t cut = 0;
  while (log.size() - cut > limit) {
    const size_t end = log.find('\n', cut);
    if (end == std::string::npos || end + 1 == log.size()) break;  // the new line stays
    cut = end + 1;
  }
  return log.substr(cut);
}

namespace {

// Beside the settings file; beside the program when there is no such file (a "--settings" that
// names none), so that the record is where the sysop looks and not in the folder the run was
// started in (C:\Windows\System32 for a scheduled task). "" for a program in a folder that the
// code page cannot name, which holds no file the run could name either.
std::string LogFolder(const std::string& settings_path) {
  std::error_code error;
  if (std::filesystem::exists(NativePath(settings_path), error)) return ParentFolder(settings_path);
  std::string program_folder;
  return ExecutableDirectory(program_folder).ok() ? program_folder : "";
}

}  // namespace

Status KeepRunRecord(const std::string& settings_path, const GeneratedScreens& generated,
                     bool written, std::vector<std::string> said) {
  if constexpr (kOnWindows) {
    const std::string folder = LogFolder(settings_path);
    // The run's own line already says that the program's folder cannot be named.
    if (folder.empty()) return Status();
    for (std::string& line : said) line = WithControlBytesShown(line);
    const std::string record = RunRecord(generated, written, said);
    return ChangeLockedLog(
        JoinPath(folder, kRunLogName),
        [&record](const std::string& log) { return WithRecord(log, record); }, kRunLogWaitMs);
  }
  return Status();
}

}  // namespace velomire
