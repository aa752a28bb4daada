#include "settings/ini.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace velomire {
namespace {

using namespace std::string_view_literals;
using test::Visible;

struct GetCase {
  const char* name;
  std::string_view file;
  std::string_view section;
  std::string_view key;
  std::string_view fallback;
  std::string_view expected;
};

void PrintTo(const GetCase& c, std::ostream* out) { *out << c.name; }

const std::string kLongValue(120, 'x');
const std::string kLongFile = "[S]\r\nk=" + kLongValue + "\r\n";

const GetCase kGetCases[] = {
    {"names match without regard to case", "[userinfo]\r\nDATFILE=x\r\n", "UserInfo", "Datfile",
     "d", "x"},
    {"blanks around the key do not count", "[S]\r\n  key \t=v\r\n", "s", "KEY", "d", "v"},
    {"value is taken exactly", "[S]\r\nk= 0 \t\r\n", "S", "k", "d", " 0 \t"},
    {"value runs past a second equals sign", "[S]\r\nk=a=b\r\n", "S", "k", "d", "a=b"},
    {"empty value is not the fallback", "[S]\r\nk=\r\n", "S", "k", "d", ""},
    {"missing key gives the fallback", "[S]\r\nj=1\r\n", "S", "k", "d", "d"},
    {"missing section gives the fallback", "[T]\r\nk=1\r\n", "S", "k", "d", "d"},
    {"no file content gives the fallback", "", "S", "k", "d", "d"},
    {"a key of the next section is not found", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", "d", "d"},
    {"value of 120 characters gives 99", kLongFile, "S", "k", "d",
     std::string_view(kLongValue).substr(0, 99)},
    {"fallback is cut as well", "", "S", "k", kLongValue,
     std::string_view(kLongValue).substr(0, 99)},
    {"lines may end in LF alone", "[S]\nj=1\nk=v\n", "S", "k", "d", "v"},
    {"last line needs no line end", "[S]\r\nk=v", "S", "k", "d", "v"},
    {"blanks around a section header", "  [ S ]\t\r\nk=v\r\n", "S", "k", "d", "v"},
    {"comment line is no key", "[S]\r\n;k=v\r\n  ; k=w\r\n", "S", "k", "d", "d"},
    {"line without equals sign is no key", "[S]\r\nk\r\n", "S", "k", "d", "d"},
    {"duplicate key: the first is read", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "d", "1"},
    {"duplicate section: the first is read", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "d", "1"},
    {"duplicate section: only the first is searched", "[S]\r\n[T]\r\n[S]\r\nk=2\r\n", "S", "k", "d",
     "d"},
    {"key before any section is never found", "k=1\r\n[S]\r\n", "S", "k", "d", "d"},
    {"key before any section, empty section name", "k=1\r\n", "", "k", "d", "d"},
    {"NUL bytes are data", "[S\0]\r\nk\0=a\0b\r\n"sv, "S\0"sv, "k\0"sv, "d", "a\0b"sv},
    {"a lone CR is data", "[S]\r\nk=a\rb\r\n", "S", "k", "d", "a\rb"},
};

class IniGetTest : public testing::TestWithParam<GetCase> {};

TEST_P(IniGetTest, DeliversValueOrFallback) {
  const GetCase& c = GetParam();
  const IniDocument document = IniDocument::Parse(c.file);
  EXPECT_EQ(document.Get(c.section, c.key, c.fallback), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniGetTest, testing::ValuesIn(kGetCases));

TEST(IniGetTest, BufferSizeLimitsTheValue) {
  const IniDocument document = IniDocument::Parse("[S]\r\nk=abcdef\r\n");
  EXPECT_EQ(document.Get("S", "k", "", 4), "abc");
  EXPECT_EQ(document.Get("S", "k", "", 1), "");
}

struct SetCase {
  const char* name;
  std::string_view file;
  std::string_view section;
  std::string_view key;
  std::string_view value;
  std::string_view expected;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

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
    {"turns LF line ends into CR LF and keeps comments and blank lines",
     "; note\n\n[S]\n\nk=1\n; comment\nno key here\n", "S", "k", "2",
     "; note\r\n\r\n[S]\r\n\r\nk=2\r\n; comment\r\nno key here\r\n"},
    {"ends a last line without line end", "[S]\r\nk=1", "S", "j", "2", "[S]\r\nk=1\r\nj=2\r\n"},
    {"replaces the first of duplicate keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "9",
     "[S]\r\nk=9\r\nK=2\r\n"},
    {"adds to the first of duplicate sections", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n", "S", "c",
     "3", "[S]\r\na=1\r\nc=3\r\n[T]\r\n[s]\r\nb=2\r\n"},
    {"leaves a key before any section alone", "k=1\r\n[S]\r\n", "S", "k", "2",
     "k=1\r\n[S]\r\nk=2\r\n"},
    {"keeps NUL bytes and lone CRs of other lines", "[S]\r\nx=a\0b\r\ny=a\rb\r\n"sv, "S", "k",
     "c\0d"sv, "[S]\r\nx=a\0b\r\ny=a\rb\r\nk=c\0d\r\n"sv},
    {"cuts a value at a line feed", "[S]\r\n", "S", "k", "a\n[Drives]\nC=/", "[S]\r\nk=a\r\n"},
};

class IniSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetTest, WritesTheLine) {
  const SetCase& c = GetParam();
  IniDocument document = IniDocument::Parse(c.file);
  document.Set(c.section, c.key, c.value);
  EXPECT_EQ(Visible(document.Serialize()), Visible(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniSetTest, testing::ValuesIn(kSetCases));

TEST(IniDocumentTest, UntouchedLinesSurviveByteForByte) {
  const std::string_view bytes =
      "junk before\r\n[S] \r\n  k \t=  v  \r\n;c\r\n\t\r\n\xff\x80=\x01\r\n[T]\r\n\r\n"sv;
  EXPECT_EQ(Visible(IniDocument::Parse(bytes).Serialize()), Visible(bytes));
}

TEST(IniDocumentTest, SetThenGetReadsTheValueBack) {
  IniDocument document = IniDocument::Parse("[Files Setup]\r\nhello=-1\r\n");
  document.Set("FILES SETUP", "Hello", " 0");
  document.Set("Files Setup", "Bulletin", "0");
  EXPECT_EQ(document.Get("files setup", "HELLO", "d"), " 0");
  EXPECT_EQ(document.Get("files setup", "bulletin", "d"), "0");
}

TEST(IniDocumentTest, EntriesListEachKeyOnceInFileOrder) {
  const IniDocument document = IniDocument::Parse(
      "C=/before\r\n[Drives]\r\nC=/c\r\nnot a key\r\n;D=/comment\r\nc=/second\r\n E \t= /e\r\n"
      "F=\r\n[Other]\r\nG=/g\r\n[drives]\r\nH=/h\r\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"C", "/c"}, {"E", " /e"}, {"F", ""}};
  EXPECT_EQ(document.Entries("DRIVES"), expected);
  EXPECT_TRUE(document.Entries("Missing").empty());
}

TEST(IniFileTest, MissingFileIsAnEmptyDocument) {
  test::TempDir dir;
  IniDocument document = IniDocument::Parse("[S]\r\nk=v\r\n");
  const Status status = ReadIniFile(dir.At("none/velomir.INI"), document);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(document.Serialize(), "");
}

TEST(IniFileTest, ReadsAndReplacesAFile) {
  test::TempDir dir;
  const std::string path = dir.Write("velomir.INI", "[S]\nk=1\n;keep\n");
  dir.Write("velomir.INI.vlm-AbC123", "half a file");
  IniDocument document;
  ASSERT_TRUE(ReadIniFile(path, document).ok());
  document.Set("S", "j", "2");
  const Status status = WriteIniFile(path, document);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Visible(dir.Read("velomir.INI")), Visible("[S]\r\nk=1\r\n;keep\r\nj=2\r\n"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"velomir.INI"});
}

TEST(IniFileTest, DirectoryInPlaceOfTheFileFailsToRead) {
  test::TempDir dir;
  dir.Write("velomir.INI/inside", "");
  IniDocument document = IniDocument::Parse("[S]\r\nk=v\r\n");
  const Status status = ReadIniFile(dir.At("velomir.INI"), document);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), dir.At("velomir.INI"));
  EXPECT_EQ(document.Get("S", "k", "d"), "v");
}

#ifndef _WIN32  // POSIX permissions
TEST(IniFileTest, FileWithoutReadPermissionFailsToRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  test::TempDir dir;
  const std::string path = dir.Write("velomir.INI", "[S]\r\nk=v\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  IniDocument document;
  EXPECT_FALSE(ReadIniFile(path, document).ok());
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
