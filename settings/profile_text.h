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

}  // namespace velomire
