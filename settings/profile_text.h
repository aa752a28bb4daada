// How the bytes of a profile file become text and back: the byte-order marks of UTF-8, UTF-16 LE
// and UTF-16 BE, and the conversion between that Unicode text (held as UTF-8) and the program's
// 8-bit texts. Those are the ANSI code page's characters on Windows, and the file system's bytes
// elsewhere, where a Unicode file's texts stay UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velomire {

enum class ProfileEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

struct DecodedProfile {
  ProfileEncoding encoding = ProfileEncoding::kAnsi;
  // An 8-bit file's bytes as they are; a Unicode file's characters as UTF-8, without the mark.
  std::string text;
  // Why the bytes are no text, or empty: a NUL character, or a sequence that is not valid in the
  // encoding the mark names.
  std::string problem;
};

// Reads the byte-order mark, if any, and decodes what follows it.
DecodedProfile DecodeProfile(std::string_view bytes);

// `text` (as DecodedProfile holds it) in `encoding`, after the byte-order mark a Unicode
// encoding starts with.
std::string EncodeProfile(std::string_view text, ProfileEncoding encoding);

// Whether the program's 8-bit texts read from a file of `encoding` are UTF-8: those of a Unicode
// file elsewhere than on Windows, where they are the ANSI code page's.
bool NarrowTextIsUtf8(ProfileEncoding encoding);

// UTF-8 text as the program's 8-bit text. `lossy` is set when the ANSI code page cannot hold a
// character of it, which then comes out as "?".
std::string NarrowFromUtf8(std::string_view utf8, bool& lossy);

// The program's 8-bit text as UTF-8. Elsewhere than on Windows, bytes that are not UTF-8 (texts
// of the BBS, which are in a Windows code page) are taken as characters of code page 1252.
std::string Utf8FromNarrow(std::string_view narrow);

}  // namespace velomire
