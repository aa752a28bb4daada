// The settings files of hand-editing sysops and of the profile functions' own writes, with what
// reading one key of each delivers. The INI layer's tests read them on every system; the Windows
// cross-check reads them with GetPrivateProfileStringA as well, which must deliver the same.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace velomire::test {

// `ascii` as UTF-16 after its byte-order mark, little- or big-endian.
inline std::string Utf16(std::string_view ascii, bool big_endian = false) {
  // The mark is U+FEFF in the chosen byte order: FE FF for big-endian, FF FE for little-endian.
  std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
  for (const char c : ascii) {
    // Each character becomes two bytes, the zero half first for big-endian: "S" gives 00 53 there
    // and 53 00 otherwise. Input must be ASCII, because a multi-byte UTF-8 character would be
    // widened byte by byte into several wrong ones.
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

// "é" as the program's 8-bit text: code page 1252 on Windows, UTF-8 elsewhere.
#ifdef _WIN32
inline const std::string kEAcute = "\xe9";
#else
// Two bytes here but one on Windows, so tests should build expected values from this constant and
// not count on its length.
inline const std::string kEAcute = "\xc3\xa9";
#endif

// One lookup: the file's bytes, the section and key asked for, the fallback, and the text that
// must come back. The fields are filled by position, so a new one belongs at the end with a
// default value, or the existing rows shift.
struct ProfileReadCase {
  const char* what;
  // A string rather than a pointer, since the UTF-16 rows hold NUL bytes that would end a C string
  // early.
  std::string file;
  const char* section;
  const char* key;
  // Expected when the key or its section is not found, or when the key's line has no equals sign.
  // A key with an empty value gives the empty text instead.
  const char* fallback;
  std::string value;  // what the program reads, and what Windows' profile functions read
  // Where Wine's profile functions read otherwise than Windows' published behaviour: what Wine
  // gives, and how it differs.
  const char* wine_note = nullptr;
  // Has a meaning only beside a wine_note. Rows without a note leave this empty, which does not
  // say that Wine reads an empty value.
  std::string wine_value = {};
};

// Inline because the header is meant for more than one source file, where a plain definition would
// clash at link time.
inline void PrintTo(const ProfileReadCase& c, std::ostream* out) { *out << c.what; }

// Two different halves show where a cut falls: the first 99 characters are 60 times "a" and 39
// times "b". It has to stand above the table, whose initialisers use it.
inline const std::string kLong120 = std::string(60, 'a') + std::string(60, 'b');

// White space around a value goes first, then one matching outer pair of quotes, and what is left
// is cut to 99 characters. So " ' v ' " reads as " v ", and a quoted value of 120 characters gives
// 99 of its own, with no quote among them. A search stays within the first section of the name and
// ends at the first line of the key, even one without an equals sign: after a bare "k" the line
// "k=v" is not reached and the fallback is returned. Keep rows to one rule each, so that a failure
// names it.
inline const ProfileReadCase kProfileReadCases[] = {
    {"key as written", "[UserInfo]\r\nDatFile=c:\\bbs\\bbs.dat\r\n", "UserInfo", "Datfile", "d",
     "c:\\bbs\\bbs.dat"},
    {"names in other cases", "[files setup]\r\nHELLOSCREEN=x\r\n", "Files Setup", "HelloScreen",
     "d", "x"},
    {"empty value", "[Files Setup]\r\nHelloScreen=\r\n", "Files Setup", "HelloScreen", "d", ""},
    {"missing key", "[Files Setup]\r\nHello=0\r\n", "Files Setup", "Bulletin", "-1", "-1"},
    {"missing section", "[UserInfo]\r\nHello=0\r\n", "Files Setup", "Hello", "-1", "-1"},
    {"empty file", "", "UserInfo", "firstrun", "-1", "-1"},
    {"value of 120 characters", "[UserInfo]\r\nDatFile=" + kLong120 + "\r\n", "UserInfo", "Datfile",
     "d", kLong120.substr(0, 99)},
    {"key of the same name in the section before",
     "[UserInfo]\r\nHello=1\r\n[Files Setup]\r\nHello=0\r\n", "Files Setup", "Hello", "-1", "0"},
    {"key above the first section", "Hello=5\r\n[Files Setup]\r\nBulletin=0\r\n", "Files Setup",
     "Hello", "-1", "-1"},
    {"duplicate key: the first", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "d", "1"},
    {"duplicate section: only the first is searched", "[S]\r\n[T]\r\n[s]\r\nk=2\r\n", "S", "k", "d",
     "d"},
    {"blanks around the key and the equals sign",
     "[UserInfo]\r\n  DatFile = c:\\tarquel\\tarquel.dat\r\n", "UserInfo", "Datfile", "d",
     "c:\\tarquel\\tarquel.dat"},
    {"leading blank of a number", "[UserInfo]\r\nFirstRun= 0\r\n", "UserInfo", "firstrun", "-1",
     "0"},
    {"trailing blanks of a path", "[Files Setup]\r\nHelloScreen=c:\\hello1   \r\n", "Files Setup",
     "HelloScreen", "d", "c:\\hello1"},
    {"tabs around a number", "[Files Setup]\r\nHello=\t-1\t\r\n", "Files Setup", "Hello", "0",
     "-1"},
    {"other white space and an end-of-file mark", "[S]\r\n\vk\f=\va\x1a\r\n\x1a", "S", "k", "d",
     "a"},
    {"double quotes", "[Files Setup]\r\nBulletinScreen=\"c:\\blt\\bday\"\r\n", "Files Setup",
     "BulletinScreen", "d", "c:\\blt\\bday"},
    {"single quotes and blanks inside them", "[S]\r\nk= ' v ' \r\n", "S", "k", "d", " v "},
    {"quoted number", "[Files Setup]\r\nHello=\"-1\"\r\n", "Files Setup", "Hello", "0", "-1"},
    {"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", "d", ""},
    {"a lone quote is kept", "[S]\r\nk=\"\r\n", "S", "k", "d", "\""},
    {"quotes that do not match are kept", "[S]\r\nk=\"v'\r\n", "S", "k", "d", "\"v'"},
    {"only the outer pair is taken off", "[S]\r\nk=\"a\"b\"\r\n", "S", "k", "d", "a\"b"},
    {"quoted value of 120 characters", "[S]\r\nk=\"" + kLong120 + "\"\r\n", "S", "k", "d",
     kLong120.substr(0, 99)},
    {"quoted value of 99 characters", "[S]\r\nk=\"" + kLong120.substr(0, 99) + "\"\r\n", "S", "k",
     "d", kLong120.substr(0, 99),
     "Wine cuts the value with its closing quote to 99 characters, then takes one more off",
     kLong120.substr(0, 98)},
    {"blanks in a section header", "  [ Files Setup ]\t\r\nHello=0\r\n", "Files Setup", "Hello",
     "-1", "0"},
    {"comment after a section header", "[Files Setup] ;screens\r\nHello=0\r\n", "Files Setup",
     "Hello", "-1", "0"},
    {"a bracket in the comment after a section header", "[Files Setup] ;see [x]\r\nHello=0\r\n",
     "Files Setup", "Hello", "-1", "0",
     "Wine ends the section name at the last ']' of the line, not at the first", "-1"},
    {"header without a closing bracket is no section", "[S]\r\n[T\r\nk=v\r\n", "S", "k", "d", "v"},
    {"lines ending in LF alone", "[Files Setup]\nHello=0\nBulletin=0\n", "Files Setup", "Bulletin",
     "-1", "0"},
    {"lines ending in CR alone", "[Files Setup]\rHello=0\rBulletin=0\r", "Files Setup", "Bulletin",
     "-1", "0"},
    {"a CR inside a line ends it", "[S]\r\nk=a\rb=c\r\n", "S", "b", "d", "c"},
    {"line without an equals sign reads as absent", "[S]\r\nk\r\n", "S", "k", "d", "d"},
    {"and hides a later line of its key", "[S]\r\nk\r\nk=v\r\n", "S", "k", "d", "d"},
    {"a comment line is no key", "[S]\r\n;k=v\r\n  ; k=w\r\n", "S", "k", "d", "d"},
    {"8-bit characters", "[UserInfo]\r\nBBSName=J\xFCrgen's BBS\r\n", "UserInfo", "BBSName", "d",
     "J\xFCrgen's BBS"},
    {"fallback without its trailing blanks", "", "S", "k", " d  ", " d"},
    {"UTF-8 byte-order mark", "\xef\xbb\xbf[Files Setup]\r\nHello= 0\r\n", "Files Setup", "Hello",
     "-1", "0"},
    {"UTF-8 text", "\xef\xbb\xbf[S]\r\nk=caf\xc3\xa9\r\n", "S", "k", "d", "caf" + kEAcute},
    {"UTF-16 LE", Utf16("[Files Setup]\r\nHello = 0\r\nHelloScreen=\"c:\\h\"\r\n"), "Files Setup",
     "HelloScreen", "d", "c:\\h"},
    {"UTF-16 BE", Utf16("[UserInfo]\nDatFile=c:\\x.dat\n", true), "UserInfo", "Datfile", "d",
     "c:\\x.dat"},
    {"UTF-16 text", Utf16("[S]\r\nk=caf") + std::string("\xe9\0\r\0\n\0", 6), "S", "k", "d",
     "caf" + kEAcute},
};

}  // namespace velomire::test
