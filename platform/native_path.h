// std::filesystem paths for the program's 8-bit names. On Windows the names are in the ANSI code
// page, which std::filesystem does not assume, so they are converted through it; elsewhere the
// bytes pass unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velomire {

std::filesystem::path NativePath(std::string_view name);
std::string NarrowName(const std::filesystem::path& path);

}  // namespace velomire
