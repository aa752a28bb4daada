// The program's 8-bit texts and Unicode. Code page 1252 is the one the BBS's texts are written in,
// and what the Linux build takes them as. On Windows the program's texts are in the ANSI code
// page, and what the system gives in Unicode (its own paths, a Unicode settings file, what the
// sysop types) is converted into that code page and back. Either way a character the code page
// lacks comes out as "?", never as a best-fit look-alike, which in a path could name another file.
#pragma once

#include <string>
#include <string_view>

namespace velomire {

// The character of `byte` in code page 1252; the five bytes it leaves undefined keep their own
// code (a C1 control), so that every byte comes back unchanged.
char32_t Cp1252Character(unsigned char byte);

// `bytes` of code page 1252 in UTF-16, one unit per byte.
std::u16string Utf16FromCp1252(std::string_view bytes);

// The inverse of Utf16FromCp1252; `lossy` is set when a character of `text` has no byte there.
std::string Cp1252FromUtf16(std::u16string_view text, bool& lossy);

#ifdef _WIN32
// `text` of `code_page` (CP_ACP, CP_UTF8, ...) in UTF-16.
std::wstring WideFromCodePage(unsigned code_page, std::string_view text);

// `wide` in `code_page`; `lossy` is set when a character of it had no exact form there.
std::string CodePageFromWide(unsigned code_page, std::wstring_view wide, bool& lossy);
#endif  // _WIN32

}  // namespace velomire
