#include "app/run_log.h"

#include <ctime>
#include <filesystem>

#include "platform/input_file.h"
#include "platform/replacement.h"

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

Status ReadWhole(const std::string& path, std::string& bytes) {
  InputFile file;
  if (Status opened = file.OpenSystemPath(path, path); !opened.ok()) {
    return opened.IsNotFound() ? Status() : opened;
  }
  std::string block(1 << 16, '\0');
  for (size_t count = block.size(); count == block.size();) {
    if (Status read = file.Read(block.data(), block.size(), count); !read.ok()) return read;
    bytes.append(block, 0, count);
  }
  return Status();
}

}  // namespace

std::string RunRecord(const GeneratedScreens& generated, bool written,
                      const std::vector<std::string>& said) {
  std::string record = LocalTimeText() + " ";
  if (written) {
    record += "wrote " + std::to_string(generated.FilesWritten) + " screens, " +
              std::to_string(generated.Birthdays) + " birthdays";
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

Status AppendRunRecord(const std::string& settings_path, const std::string& record) {
  const std::string path =
      (std::filesystem::path(settings_path).parent_path() / kRunLogName).string();
  std::string log;
  if (Status read = ReadWhole(path, log); !read.ok()) return read;
  return ReplaceSingleFile(path, path, WithRecord(std::move(log), record));
}

}  // namespace velomire
