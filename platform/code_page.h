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

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// The code point of the UTF-8 sequence at `at`, which moves past it; false, with `at` moved one
// byte, for a byte that starts no valid sequence (overlong forms and surrogates included).
bool NextUtf8CodePoint(std::string_view text, size_t& at, char32_t& code_point);

// Appends `code_point` to `out` in UTF-8.
void AppendUtf8(char32_t code_point, std::string& out);

// Whether the program keeps the texts of a Unicode file (a settings file with a byte-order mark)
// as UTF-8, as it does elsewhere than on Windows; there every 8-bit text is the ANSI code page's.
bool KeepsUnicodeTextAsUtf8();

// UTF-8 text as the program's 8-bit text. `lossy` is set when the ANSI code page cannot hold a
// character of it, which then comes out as "?" (elsewhere than on Windows: when it is no UTF-8).
std::string NarrowFromUtf8(std::string_view utf8, bool& lossy);

// The program's 8-bit text as UTF-8. Elsewhere than on Windows, bytes that are not UTF-8 (texts
// of the BBS, which are in a Windows code page) are taken as characters of code page 1252.
std::string Utf8FromNarrow(std::string_view narrow);

#ifdef _WIN32
// `text` of `code_page` (CP_ACP, CP_UTF8, ...) in UTF-16.
std::wstring WideFromCodePage(unsigned code_page, std::string_view text);

// The same, but false where `text` holds a byte sequence that is no character of `code_page`,
// which a path must not be taken as some other name for.
bool ExactWideFromCodePage(unsigned code_page, std::string_view text, std::wstring& wide);

// `wide` in `code_page`; `lossy` is set when a character of it had no exact form there.
std::string CodePageFromWide(unsigned code_page, std::wstring_view wide, bool& lossy);
#endif  // _WIN32

}  // namespace velomire
