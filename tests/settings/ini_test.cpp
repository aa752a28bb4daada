/*
 * Checks the INI layer from parsing bytes to replacing the file on disk. Tables of cases drive
 * reading with Get and changing with Set; a changed document is judged by its whole serialized
 * text, so a line that should have stayed alone shows up as well. Further tests cover encodings,
 * input that is refused with a named problem, and the listing of a section's entries. The last
 * group goes through ReadIniFile and WriteIniFile in a temporary directory, where a missing file
 * counts as empty but an unreadable one is an error.
 */
#include "settings/ini.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ostream>
#include <string>
#include <string_view>

#include "tests/settings/profile_read_cases.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using namespace std::string_view_literals;
using test::Visible;

// Takes its cases from the shared table, so a row added there is tested here without further code.
class IniGetTest : public testing::TestWithParam<test::ProfileReadCase> {};

TEST_P(IniGetTest, ReadsAsTheProfileFunctions) {
  const test::ProfileReadCase& c = GetParam();
  const IniDocument document = IniDocument::Parse(c.file);
  // Odd but readable files, such as those with lone CRs, unmatched quotes or UTF-16 text, must not
  // be reported as a problem.
  EXPECT_EQ(document.problem(), "");
  EXPECT_EQ(Visible(document.Get(c.section, c.key, c.fallback)), Visible(c.value));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniGetTest, testing::ValuesIn(test::kProfileReadCases));

TEST(IniGetTest, BufferSizeLimitsTheValue) {
  const IniDocument document = IniDocument::Parse("[S]\r\nk=abcdef\r\n");
  // The size counts a terminating NUL, as a C buffer would: 4 leaves room for "abc", and 1 for no
  // character at all.
  EXPECT_EQ(document.Get("S", "k", "", 4), "abc");
  EXPECT_EQ(document.Get("S", "k", "", 1), "");
}

// One call of Set: the document before, the three arguments, and the complete document expected
// after it. The views point at string literals, which outlive the tests.
struct SetCase {
  const char* name;
  std::string_view file;
  std::string_view section;
  std::string_view key;
  std::string_view value;
  std::string_view expected;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

// A replaced line is rewritten whole as key=value in the caller's spelling, so "key = old" becomes
// "Key=new". A new key goes after the section's last line that is not blank: z=3 lands behind ";
// end of A" and before the empty line. New lines take the ending of the document's first line, so
// a file that starts with "; note\n" gets "j=2\n" even after CRLF lines. A value stops at its
// first CR or LF; otherwise "a\r[Drives]\nC=/" would add a section of its own.
const SetCase kSetCases[] = {
    {"replaces the key where it stands, in the form given", "[S]\r\nkey = old\r\nnext=1\r\n", "s",
     "Key", "new", "[S]\r\nKey=new\r\nnext=1\r\n"},
    {"adds a key after the last line of a section followed by another",
     "[A]\r\nx=1\r\n; end of A\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
     "[A]\r\nx=1\r\n; end of A\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
    {"adds a key to a section holding only blank lines", "[A]\r\n\r\n[B]\r\n", "A", "z", "3",
     "[A]\r\nz=3\r\n\r\n[B]\r\n"},
    {"adds a key before the blank lines ending the file", "[A]\r\nx=1\r\n\r\n \r\n", "A", "z", "3",
     "[A]\r\nx=1\r\nz=3\r\n\r\n \r\n"},
    {"adds a missing section at the end", "[A]\r\nx=1\r\n", "B", "y", "2",
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"creates the first section of an empty document", "", "UserInfo", "FirstRun", "-1",
     "[UserInfo]\r\nFirstRun=-1\r\n"},
    {"writes a leading blank of the value", "[S]\r\nk=-1\r\n", "S", "k", " 0", "[S]\r\nk= 0\r\n"},
    {"writes an empty value", "[S]\r\nk=x\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
    {"keeps each line's end and ends new lines as the first",
     "; note\n\n[S]\r\nk=1\r\n; comment\rno key here\n", "S", "j", "2",
     "; note\n\n[S]\r\nk=1\r\n; comment\rno key here\nj=2\n"},
    {"ends a last line without line end", "[S]\rk=1", "S", "j", "2", "[S]\rk=1\rj=2\r"},
    {"replaces the first of duplicate keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "9",
     "[S]\r\nk=9\r\nK=2\r\n"},
    {"adds to the first of duplicate sections", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", "S", "c",
     "3", "[S]\r\na=1\r\nc=3\r\n[T]\r\n[s]\r\nb=2\r\n"},
    {"finds a section whatever its header holds", "[ s ] ;screens\r\nk=1\r\n", "S", "j", "2",
     "[ s ] ;screens\r\nk=1\r\nj=2\r\n"},
    {"replaces a key written without a value", "[S]\r\n  k \r\n", "S", "K", "1", "[S]\r\nK=1\r\n"},
    {"leaves a key before any section alone", "k=1\r\n[S]\r\n", "S", "k", "2",
     "k=1\r\n[S]\r\nk=2\r\n"},
    {"cuts a value at a line end", "[S]\r\n", "S", "k", "a\r[Drives]\nC=/", "[S]\r\nk=a\r\n"},
    {"keeps a UTF-8 byte-order mark", "\xef\xbb\xbf[S]\r\nk=1\r\n", "S", "k", "2",
     "\xef\xbb\xbf[S]\r\nk=2\r\n"},
};

class IniSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetTest, WritesTheLine) {
  const SetCase& c = GetParam();
  IniDocument document = IniDocument::Parse(c.file);
  document.Set(c.section, c.key, c.value);
  // Compares the whole text and not just the changed line, so lost or altered neighbours fail too.
  EXPECT_EQ(Visible(document.Serialize()), Visible(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniSetTest, testing::ValuesIn(kSetCases));

TEST(IniDocumentTest, UntouchedLinesSurviveByteForByte) {
  // Stray blanks, mixed line ends, control characters and bytes that are not valid UTF-8 all have
  // to come back unchanged when nothing was set.
  for (const std::string_view bytes : {
           "junk before\r\n[S] \r\n  k \t=  v  \n;c\r\t\r\n\xff\x80=\x01\r\n[T]\r\n\r\n"sv,
           "\xef\xbb\xbf[S]\nk=caf\xc3\xa9\n"sv,
       }) {
    EXPECT_EQ(Visible(IniDocument::Parse(bytes).Serialize()), Visible(bytes));
  }
  // Utf16() widens single bytes only, so U+043B, a letter outside Latin-1, is added by hand in
  // little-endian order. The length 6 is needed because the literal holds NUL bytes and would
  // otherwise end at the first.
  const std::string utf16 = test::Utf16("[S]\r\nk=v\r\n") + std::string("\x3b\x04\r\0\n\0", 6);
  EXPECT_EQ(Visible(IniDocument::Parse(utf16).Serialize()), Visible(utf16));
}

TEST(IniDocumentTest, UnicodeFileIsWrittenBackInItsEncoding) {
  for (const bool big_endian : {false, true}) {
    IniDocument document = IniDocument::Parse(test::Utf16("[S]\r\nk=1\r\n", big_endian));
    // The value is given in the program's 8-bit text and must reach the file as U+00E9, in the
    // byte order of the file.
    document.Set("S", "k", "caf" + test::kEAcute);
    document.Set("T", "j", "2");
    // The expected bytes are joined from three pieces. substr(2) drops the byte-order mark that
    // Utf16() puts before the last piece, since the mark belongs only at the start of the file.
    EXPECT_EQ(Visible(document.Serialize()),
              Visible(test::Utf16("[S]\r\nk=caf", big_endian) +
                      (big_endian ? std::string("\0\xe9", 2) : std::string("\xe9\0", 2)) +
                      test::Utf16("\r\n[T]\r\nj=2\r\n", big_endian).substr(2)));
  }
}

TEST(IniDocumentTest, BytesThatAreNoTextAreNamed) {
  // Explicit lengths keep the NUL bytes inside the literals. The UTF-16 cases are an odd byte at
  // the end, half of a surrogate pair (0xD800), and a proper NUL character, which is reported as
  // no text rather than as bad encoding. An empty file has no problem at this level.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", ""},
      {std::string("[S]\r\nk=a\0b\r\n", 12), "not a text file (it holds a NUL character)"},
      {std::string(64, '\0'), "not a text file (it holds a NUL character)"},
      {"\xef\xbb\xbf[S]\r\nk=\xe9\r\n", "not valid UTF-8 after its UTF-8 byte-order mark"},
      {test::Utf16("[S]") + "x", "not valid UTF-16 after its UTF-16 byte-order mark"},
      {test::Utf16("[S]") + std::string("\x00\xd8", 2),
       "not valid UTF-16 after its UTF-16 byte-order mark"},
      {test::Utf16("[S]") + std::string("\0\0", 2), "not a text file (it holds a NUL character)"},
  };
  for (const auto& [bytes, problem] : cases) {
    EXPECT_EQ(IniDocument::Parse(bytes).problem(), problem) << Visible(bytes);
  }
}

TEST(IniDocumentTest, SetThenGetReadsTheValueBack) {
  IniDocument document = IniDocument::Parse("[Files Setup]\r\nhello=-1\r\n");
  // Replaces a key whose section and name are spelled in other cases. The blank before the 0 is
  // written to the line but trimmed by Get, so "0" comes back.
  document.Set("FILES SETUP", "Hello", " 0");
  document.Set("Files Setup", "Bulletin", "0");
  EXPECT_EQ(document.Get("files setup", "HELLO", "d"), "0");
  EXPECT_EQ(document.Get("files setup", "bulletin", "d"), "0");
}

TEST(IniDocumentTest, EntriesListEachKeyOnceInFileOrder) {
  // Only the first [Drives] counts, and of the two C lines only the first. E loses its outer
  // quotes but keeps the blank inside them, and F is listed with an empty value. The bare line G
  // has no value, is left out, and also hides the G=/hidden after it.
  const IniDocument document = IniDocument::Parse(
      "C=/before\r\n[Drives]\r\nC=/c\r\nnot a key\r\n;D=/comment\r\nc=/second\r\n E \t= \"/e \"\r\n"
      "F=\r\nG\r\nG=/hidden\r\n[Other]\r\nH=/h\r\n[drives]\r\nI=/i\r\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"C", "/c"}, {"E", "/e "}, {"F", ""}};
  EXPECT_EQ(document.Entries("DRIVES"), expected);
  EXPECT_TRUE(document.Entries("Missing").empty());
}

TEST(IniFileTest, MissingFileIsAnEmptyDocument) {
  test::TempDir dir;
  // Starts with content so that the test can tell an emptied document from one left as it was.
  // Even the directory of the path is missing, and that still counts as a missing file.
  IniDocument document = IniDocument::Parse("[S]\r\nk=v\r\n");
  const Status status = ReadIniFile(dir.At("none/velomir.INI"), document);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(document.Serialize(), "");
}

TEST(IniFileTest, ReadsAndReplacesAFile) {
  test::TempDir dir;
  const std::string path = dir.Write("velomir.INI", "[S]\nk=1\n;keep\n");
  // Stands for what an interrupted write leaves behind. Once the write is done, the listing below
  // must hold the settings file alone.
  dir.Write("velomir.INI.vlm-AbC123", "half a file");
  IniDocument document;
  ASSERT_TRUE(ReadIniFile(path, document).ok());
  document.Set("S", "j", "2");
  const Status status = WriteIniFile(path, document);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Visible(dir.Read("velomir.INI")), Visible("[S]\nk=1\n;keep\nj=2\n"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"velomir.INI"});
}

TEST(IniFileTest, DirectoryInPlaceOfTheFileFailsToRead) {
  test::TempDir dir;
  // Writing a file below velomir.INI makes that name a directory.
  dir.Write("velomir.INI/inside", "");
  IniDocument document = IniDocument::Parse("[S]\r\nk=v\r\n");
  const Status status = ReadIniFile(dir.At("velomir.INI"), document);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), dir.At("velomir.INI"));
  // A failed read leaves the caller's document as it was.
  EXPECT_EQ(document.Get("S", "k", "d"), "v");
}

#ifndef _WIN32  // POSIX permissions
TEST(IniFileTest, FileWithoutReadPermissionFailsToRead) {
  // Root is not held back by file permissions, so the read would succeed and the test would fail
  // for no reason.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  test::TempDir dir;
  const std::string path = dir.Write("velomir.INI", "[S]\r\nk=v\r\n");
  // Mode 0200 lets the owner write but not read.
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  IniDocument document;
  EXPECT_FALSE(ReadIniFile(path, document).ok());
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
