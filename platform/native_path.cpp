/*
 * Converts names between the program's 8-bit form and std::filesystem, with ParentFolder going
 * there and back so that the split is made on the converted path.
 */
#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/code_page.h"
#endif

namespace velomire {

#ifdef _WIN32
std::filesystem::path NativePath(std::string_view name) {
  std::wstring wide;
  // PathRules::Resolve tells a failed conversion by this empty path, having let empty names
  // through before.
  if (!ExactWideFromCodePage(CP_ACP, name, wide)) return {};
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
