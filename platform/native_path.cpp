#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/code_page.h"
#endif

namespace velomire {

#ifdef _WIN32
std::filesystem::path NativePath(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
  return std::filesystem::path(wide);
}

std::string NarrowName(const std::filesystem::path& path) {
  bool lossy = false;
  return CodePageFromWide(CP_ACP, path.native(), lossy);
}
#else
std::filesystem::path NativePath(std::string_view name) { return std::filesystem::path(name); }

std::string NarrowName(const std::filesystem::path& path) { return path.native(); }
#endif

std::string ParentFolder(std::string_view path) {
  return NarrowName(NativePath(path).parent_path());
}

}  // namespace velomire
