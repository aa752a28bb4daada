// Windows only: the program's 8-bit texts are in the ANSI code page, and what the system gives in
// Unicode (its own paths, a Unicode settings file) is converted into that code page and back.
// A character the code page lacks comes out as "?", never as a best-fit look-alike, which in a
// path could name another file.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace velomire {

// `text` of `code_page` (CP_ACP, CP_UTF8, ...) in UTF-16.
std::wstring WideFromCodePage(unsigned code_page, std::string_view text);

// `wide` in `code_page`; `lossy` is set when a character of it had no exact form there.
std::string CodePageFromWide(unsigned code_page, std::wstring_view wide, bool& lossy);

}  // namespace velomire
#endif  // _WIN32
