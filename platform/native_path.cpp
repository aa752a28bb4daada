#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velomire {

#ifdef _WIN32
std::filesystem::path NativePath(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
  return std::filesystem::path(wide);
}

std::string NarrowName(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string name(WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr),
                   '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, name.data(), static_cast<int>(name.size()),
                      nullptr, nullptr);
  return name;
}
#else
std::filesystem::path NativePath(std::string_view name) { return std::filesystem::path(name); }

std::string NarrowName(const std::filesystem::path& path) { return path.native(); }
#endif

}  // namespace velomire
