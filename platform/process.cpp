#include "platform/process.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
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

std::string ExecutablePath() {
#ifdef _WIN32
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
#else
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
#endif
}

}  // namespace

std::string ExecutableDirectory() {
  const std::string path = ExecutablePath();
  const size_t last = path.find_last_of(kSeparators);
  if (last == std::string::npos) return ".";
  // "C:\velomire.exe" and "/velomire" live in a root directory, which keeps its separator.
  const bool root = last == 0 || (last == 2 && path[1] == ':');
  return path.substr(0, root ? last + 1 : last);
}

std::string JoinPath(const std::string& directory, const std::string& file_name) {
  if (!directory.empty() && IsSeparator(directory.back())) return directory + file_name;
  return directory + kSeparator + file_name;
}

}  // namespace velomire
