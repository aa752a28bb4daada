#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/code_page.h"
#include "platform/native_path.h"
#else
#include <unistd.h>

#include "platform/paths.h"
#endif

namespace velomire {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr char kSeparators[] = "\\/";
#else
constexpr char kSeparator = '/';
constexpr char kSeparators[] = "/";
bool IsSeparator(char c) { return c == '/'; }
#endif

// The folder part of a program's path: "C:\\velomire.exe" and "/velomire" live in a root
// directory, which keeps its separator.
template <typename Text>
Text FolderOf(const Text& path) {
  using Char = typename Text::value_type;
  const size_t last = path.find_last_of(Text(kSeparators, kSeparators + sizeof kSeparators - 1));
  if (last == Text::npos) return Text(1, Char('.'));
  const bool root = last == 0 || (last == 2 && path[1] == Char(':'));
  return path.substr(0, root ? last + 1 : last);
}

#ifdef _WIN32
// The directory of the executable in the ANSI code page, found in Unicode, where no second byte
// of a character is taken for "\\"; `lossy` is set when the code page cannot hold it.
std::string ExecutableFolder(bool& lossy) {
  std::wstring wide(MAX_PATH, L'\0');
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) >=
         wide.size()) {
    wide.resize(wide.size() * 2);
  }
  wide.resize(length);
  lossy = false;
  return CodePageFromWide(CP_ACP, FolderOf(wide), lossy);
}
#else
std::string ExecutableFolder(bool& lossy) {
  lossy = false;
  // Read at once, without first looking at the link as std::filesystem does: a buffer too small
  // for the name is filled to its end and grown.
  std::string name(256, '\0');
  ssize_t length = 0;
  while ((length = readlink("/proc/self/exe", name.data(), name.size())) >= 0 &&
         static_cast<size_t>(length) == name.size()) {
    name.resize(name.size() * 2);
  }
  name.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return FolderOf(name);
}

// The XDG base directory for configuration, the program's folder in it.
std::string ConfigurationFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/velomire";
  }
  return HomeFolder() + "/.config/velomire";
}
#endif

}  // namespace

Status ExecutableDirectory(std::string& directory) {
  bool lossy = false;
  directory = ExecutableFolder(lossy);
  if (!lossy) return Status();
  return Status::Error(directory,
                       "the program's folder has a name that the ANSI code page cannot hold; "
                       "move the program to a folder whose name it can");
}

std::string JoinPath(const std::string& directory, const std::string& file_name) {
#ifdef _WIN32
  // The last character, not the last byte: "C:\\表" ends in the second byte of 表, 0x5C.
  const std::wstring wide = NativePath(directory).native();
  const bool ends_in_separator = !wide.empty() && (wide.back() == L'\\' || wide.back() == L'/');
#else
  const bool ends_in_separator = !directory.empty() && IsSeparator(directory.back());
#endif
  return ends_in_separator ? directory + file_name : directory + kSeparator + file_name;
}

#ifdef _WIN32
std::string FindFileName(const std::string& directory, const std::string& file_name, bool* there) {
  std::string path = JoinPath(directory, file_name);
  if (there != nullptr) {
    std::error_code error;
    *there = std::filesystem::symlink_status(NativePath(path), error).type() !=
             std::filesystem::file_type::not_found;
  }
  return path;
}

std::string SettingsFolderAway(const std::string&) { return ""; }

void FailWritesPastSizeLimit() {}

void WriteStandardOutput(std::string_view bytes) {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
#else
std::string FindFileName(const std::string& directory, const std::string& file_name, bool* there) {
  std::string exact = JoinPath(directory, file_name);
  std::error_code error;
  if (there != nullptr) *there = true;
  if (std::filesystem::symlink_status(exact, error).type() !=
      std::filesystem::file_type::not_found) {
    return exact;
  }
  std::string found;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(name, file_name) && (found.empty() || name < found)) found = name;
  }
  if (there != nullptr) *there = !found.empty();
  return found.empty() ? exact : JoinPath(directory, found);
}

std::string SettingsFolderAway(const std::string& directory) {
  for (const char* installed : {VELOMIRE_INSTALLED_BIN_DIR, VELOMIRE_PACKAGE_BIN_DIR}) {
    std::error_code error;
    if (std::filesystem::equivalent(directory, installed, error)) return ConfigurationFolder();
  }
  return access(directory.c_str(), W_OK) == 0 ? "" : ConfigurationFolder();
}

void FailWritesPastSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

void WriteStandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
#endif  // _WIN32

}  // namespace velomire
