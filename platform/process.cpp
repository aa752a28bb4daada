#include "platform/process.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/code_page.h"
#endif

namespace velomire {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr char kSeparators[] = "\\/";
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
constexpr char kSeparators[] = "/";
bool IsSeparator(char c) { return c == '/'; }
#endif

#ifdef _WIN32
// The executable's path in the ANSI code page; `lossy` is set when that cannot hold it.
std::string ExecutablePath(bool& lossy) {
  std::wstring wide(MAX_PATH, L'\0');
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) >=
         wide.size()) {
    wide.resize(wide.size() * 2);
  }
  wide.resize(length);
  lossy = false;
  return CodePageFromWide(CP_ACP, wide, lossy);
}
#else
std::string ExecutablePath(bool& lossy) {
  lossy = false;
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}
#endif

}  // namespace

Status ExecutableDirectory(std::string& directory) {
  bool lossy = false;
  const std::string path = ExecutablePath(lossy);
  const size_t last = path.find_last_of(kSeparators);
  // "C:\velomire.exe" and "/velomire" live in a root directory, which keeps its separator.
  const bool root = last == 0 || (last == 2 && path[1] == ':');
  directory = last == std::string::npos ? "." : path.substr(0, root ? last + 1 : last);
  if (!lossy) return Status();
  return Status::Error(directory,
                       "the program's folder has a name that the ANSI code page cannot hold; "
                       "move the program to a folder whose name it can");
}

std::string JoinPath(const std::string& directory, const std::string& file_name) {
  if (!directory.empty() && IsSeparator(directory.back())) return directory + file_name;
  return directory + kSeparator + file_name;
}

#ifdef _WIN32
std::string FindFileName(const std::string& directory, const std::string& file_name) {
  return JoinPath(directory, file_name);
}
#else
std::string FindFileName(const std::string& directory, const std::string& file_name) {
  std::string exact = JoinPath(directory, file_name);
  std::error_code error;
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
  return found.empty() ? exact : JoinPath(directory, found);
}
#endif  // _WIN32

}  // namespace velomire
