// Helpers for the program's 8-bit texts: the leading number of a text, and trimming.
#pragma once

#include <string>
#include <string_view>

namespace velomire {

// The number at the start of `text`: leading blanks skipped, an optional sign, decimal digits
// with an optional fraction, stopping at the first character that cannot continue the number.
// A text that does not start with a number gives 0. "  -0.5x" gives -0.5, ".5" gives 0.5, "1e5"
// gives 1 (no exponent), "+-1" gives 0.
double ParseNumber(std::string_view text);

// `text` without the blanks (character 32) at its end; tabs and other characters stay.
std::string_view TrimTrailingBlanks(std::string_view text);

// `text` without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text);

// Whether `c` is one of the 52 ASCII letters (a drive letter, a switch's drive).
bool IsAsciiLetter(char c);

// Upper case of the ASCII letters; other bytes unchanged.
std::string AsciiUpper(std::string_view text);

// `byte` as the text "\xNN" (two upper-case hex digits), as the program shows a byte that may
// not reach a terminal or a settings file as it is.
std::string EscapedByte(unsigned char byte);

// `text` with its control bytes (below 32, and 127) shown as "\xNN": a line from a damaged file
// may hold ESC sequences, NUL or line ends, and shown so it can neither act on a terminal nor be
// cut short.
std::string WithControlBytesShown(std::string_view text);

// Whether `a` and `b` are equal but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace velomire
