// std::filesystem paths for the program's 8-bit names. On Windows the names are in the ANSI code
// page, which std::filesystem does not assume: each is converted once into Unicode, where a
// double-byte character whose second byte is that of "\" (code page 932's 表, ソ, 能) is one
// character and no separator; elsewhere the bytes pass unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velomire {

// The path `name` stands for; on Windows an empty path when `name` is no text of the ANSI code
// page (a lead byte without its second byte), which names no file.
std::filesystem::path NativePath(std::string_view name);
// `path` in the program's 8-bit names; a character the ANSI code page lacks comes out as "?",
// never as a look-alike, which could name another file.
std::string NarrowName(const std::filesystem::path& path);

// The folder that holds the file `path` names: its parent, "" when `path` names none.
std::string ParentFolder(std::string_view path);

}  // namespace velomire
