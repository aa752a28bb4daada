// Checks the settings file's INI layer against the system's own profile functions: on a table of
// files, GetPrivateProfileStringA and IniDocument read the same values, LoadSettings agrees with
// what the profile functions deliver, and the nine writes of a save leave a file that the
// profile functions read back as they read their own writes. Where Wine's functions part from
// Windows' published behaviour, the row names the difference and expects Wine's value of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/text.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "tests/settings/profile_read_cases.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

// The profile functions want a full path with Windows separators.
std::string SystemPath(const TempDir& dir, std::string_view name) {
  std::string path = dir.At(name);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ProfileRead(const std::string& path, const char* section, const char* key,
                        const char* fallback) {
  char buffer[kProfileBufferSize];
  const DWORD length =
      GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path.c_str());
  return std::string(buffer, length);
}

TEST(ProfileReadTest, ProgramReadsWhatTheProfileFunctionsRead) {
  TempDir dir;
  int number = 0;
  for (const test::ProfileReadCase& c : test::kProfileReadCases) {
    SCOPED_TRACE(c.what);
    // A file of its own for every case: the profile functions cache what they read.
    const std::string path = SystemPath(dir, "read" + std::to_string(++number) + ".ini");
    test::WriteFile(path, c.file);
    EXPECT_EQ(IniDocument::Parse(c.file).Get(c.section, c.key, c.fallback), c.value);
    const std::string& platform = c.wine_note != nullptr ? c.wine_value : c.value;
    EXPECT_EQ(ProfileRead(path, c.section, c.key, c.fallback), platform)
        << (c.wine_note != nullptr ? c.wine_note : "no difference expected");
  }
}

TEST(ProfileReadTest, MissingFileGivesTheDefault) {
  TempDir dir;
  const std::string path = SystemPath(dir, "missing.ini");
  EXPECT_EQ(ProfileRead(path, "UserInfo", "Datfile", "c:\\tarquel\\tarquel.dat"),
            "c:\\tarquel\\tarquel.dat");
  Settings settings;
  ASSERT_TRUE(LoadSettings(path, settings).ok());
  EXPECT_EQ(settings.DatFile, "c:\\tarquel\\tarquel.dat");
}

// The settings as LoadSettings would make them from what the profile functions deliver.
Settings SettingsThroughProfile(const std::string& path) {
  const Settings defaults;
  const auto text = [&](const char* section, const char* key, const std::string& fallback) {
    return ProfileRead(path, section, key, fallback.c_str());
  };
  const auto number = [&](const char* section, const char* key) {
    return ParseNumber(ProfileRead(path, section, key, "-1"));
  };
  Settings settings;
  settings.DatFile = text("UserInfo", "Datfile", defaults.DatFile);
  settings.FirstRun = static_cast<std::int16_t>(std::nearbyint(number("UserInfo", "firstrun")));
  settings.Hello = number("Files Setup", "Hello");
  settings.HelloScreen = text("Files Setup", "HelloScreen", defaults.HelloScreen);
  settings.Bulletin = number("Files Setup", "Bulletin");
  settings.BulletinScreen = text("Files Setup", "BulletinScreen", defaults.BulletinScreen);
  return settings;
}

void ExpectSameSettings(const Settings& program, const Settings& platform) {
  EXPECT_EQ(program.DatFile, platform.DatFile);
  EXPECT_EQ(program.FirstRun, platform.FirstRun);
  EXPECT_EQ(program.Hello, platform.Hello);
  EXPECT_EQ(program.HelloScreen, platform.HelloScreen);
  EXPECT_EQ(program.Bulletin, platform.Bulletin);
  EXPECT_EQ(program.BulletinScreen, platform.BulletinScreen);
}

Settings Loaded(const std::string& path) {
  Settings settings;
  const Status status = LoadSettings(path, settings);
  EXPECT_TRUE(status.ok()) << status.ToString();
  return settings;
}

TEST(LoadSettingsTest, AgreesWithTheProfileFunctions) {
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"as the program saves it",
       "[UserInfo]\r\nSysopFirst=Sam\r\nSysopLast=Sysop\r\nBBSName=Demo\r\nFirstRun= 0\r\n"
       "DatFile=d:\\bbs\\bbs.dat\r\n[Files Setup]\r\nHello= 0\r\nHelloScreen=d:\\s\\hello1\r\n"
       "Bulletin=0\r\nBulletinScreen=d:\\b\\bday\r\n"},
      {"typed by hand in other cases",
       "[userinfo]\r\nFIRSTRUN=1\r\ndatfile=e:\\x.dat\r\n[FILES SETUP]\r\nhello=-1\r\n"
       "BULLETIN=7\r\nbulletinscreen=e:\\bday\r\n"},
      {"typed by hand with blanks, tabs, quotes and comments",
       "[UserInfo] ;mine\n FirstRun =\t-1\nDatFile = c:\\tarquel\\tarquel.dat \n"
       "[ Files Setup ]\nHello=\"-1\"\nHelloScreen='c:\\s\\hello1'  \nBulletin=\t0\n"},
      {"empty values",
       "[UserInfo]\r\nFirstRun=\r\nDatFile=\r\n[Files Setup]\r\nHello=\r\n"
       "HelloScreen=\r\nBulletin=\r\nBulletinScreen=\r\n"},
      {"values of 120 characters", "[UserInfo]\r\nDatFile=" + test::kLong120 +
                                       "\r\n[Files Setup]\r\nHelloScreen=" + test::kLong120 +
                                       "\r\nBulletinScreen=" + test::kLong120 + "\r\n"},
      {"missing sections", "[Other]\r\nHello=0\r\n"},
      {"only one section, CR line ends", "[Files Setup]\rHello=0\rBulletin=0\r"},
      {"numbers with fractions and text",
       "[UserInfo]\r\nFirstRun=-1.4x\r\n[Files Setup]\r\n"
       "Hello=.5\r\nBulletin=off\r\n"},
      {"UTF-8 with its mark",
       "\xef\xbb\xbf[Files Setup]\r\nHello= 0\r\nHelloScreen=c:\\caf\xc3\xa9\r\n"},
      {"UTF-16", test::Utf16("[UserInfo]\r\nFirstRun= 0\r\n[Files Setup]\r\nBulletin=0\r\n")},
  };
  TempDir dir;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = SystemPath(dir, "load" + std::to_string(++number) + ".ini");
    test::WriteFile(path, c.file);
    ExpectSameSettings(Loaded(path), SettingsThroughProfile(path));
  }
}

// Where the profile functions would deliver "?" for a character the ANSI code page lacks, the
// program refuses the file instead of acting on some other path.
TEST(LoadSettingsTest, CharacterOutsideTheCodePageFailsNamingTheSetting) {
  TempDir dir;
  const std::string path = SystemPath(dir, "cyrillic.ini");
  test::WriteFile(
      path, test::Utf16("[Files Setup]\r\nHelloScreen=c:\\") + std::string("\x3b\x04\r\0\n\0", 6));
  EXPECT_EQ(ProfileRead(path, "Files Setup", "HelloScreen", "d"), "c:\\?");
  Settings settings;
  EXPECT_EQ(LoadSettings(path, settings).ToString(),
            path + ": HelloScreen holds a character that the ANSI code page cannot hold");
  EXPECT_EQ(settings.HelloScreen, Settings().HelloScreen);
  EXPECT_FALSE(SaveSettings(path, Settings(), {}).ok());
}

// The nine writes of a save, in their order, with the texts the settings below give.
struct Write {
  const char* section;
  const char* key;
  const char* text;
  const char* read;  // what reading it back gives: the text without blanks around it
};

const Write kSaveWrites[] = {
    {"UserInfo", "SysopFirst", "J\xFCrgen", "J\xFCrgen"},
    {"UserInfo", "SysopLast", "M\xFCller", "M\xFCller"},
    {"UserInfo", "BBSName", "", ""},
    {"UserInfo", "FirstRun", " 0", "0"},
    {"UserInfo", "DatFile", "c:\\tarquel\\tarquel.dat", "c:\\tarquel\\tarquel.dat"},
    {"Files Setup", "Hello", " 0", "0"},
    {"Files Setup", "HelloScreen", "d:\\screens\\hello1.txt", "d:\\screens\\hello1.txt"},
    {"Files Setup", "Bulletin", "-1", "-1"},
    {"Files Setup", "BulletinScreen", "d:\\blt\\bday", "d:\\blt\\bday"},
};

Settings SavedSettings() {
  Settings settings;
  settings.FirstRun = 0;
  settings.Hello = 0;
  settings.HelloScreen = "d:\\screens\\hello1.txt";
  settings.Bulletin = -1;
  settings.BulletinScreen = "d:\\blt\\bday";
  return settings;
}

// A key of the sysop's that a save must keep where it is.
struct Kept {
  const char* section;
  const char* key;
};

// The section headers of a file: its lines that start with "[".
int SectionHeaders(const std::string& bytes) {
  const std::string text = DecodeProfile(bytes).text;
  int headers = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    if (TrimBlanks(std::string_view(text).substr(start, end - start)).starts_with('[')) ++headers;
    start = end + 1;
  }
  return headers;
}

// Wine's WritePrivateProfileStringA drops the blank of " 0" and rewrites every line in its own
// form (blanks, comments after headers and blank lines go); the program writes " 0" and keeps
// every other line, as Windows does. Both read back alike.
TEST(SaveSettingsTest, ProfileFunctionsReadTheSaveAsTheirOwnWrites) {
  const struct {
    const char* what;
    bool exists;
    std::string file;
    std::vector<Kept> kept;
  } cases[] = {
      {"no file", false, "", {}},
      {"empty file", true, "", {}},
      {"both sections, keys in other cases",
       true,
       "[userinfo]\r\nFIRSTRUN=-1\r\nOther=x\r\n[files setup]\r\nhello=-1\r\nBULLETINSCREEN=c:\\o"
       "\r\n",
       {{"UserInfo", "Other"}}},
      {"keys added to a section followed by another",
       true,
       "[UserInfo]\r\nDatFile=c:\\old\r\n[Drives]\r\nC=/srv/bbs\r\n[Files Setup]\r\nHello=-1\r\n",
       {{"Drives", "C"}}},
      {"section followed by a blank line and another",
       true,
       "[UserInfo]\r\nFirstRun=-1\r\n\r\n[Other]\r\nk=v\r\n",
       {{"Other", "k"}}},
      {"only the second section", true, "[Files Setup]\r\nBulletin=0\r\n", {}},
      {"headers with blanks and comments, LF line ends",
       true,
       "[ UserInfo ] ;me\nFirstRun = -1\n[Files Setup];screens\nHello=\"-1\"\n",
       {}},
      {"CR line ends", true, "[UserInfo]\rFirstRun=-1\r[Files Setup]\rHello=-1\r", {}},
      {"UTF-8 with its mark",
       true,
       "\xef\xbb\xbf[UserInfo]\r\nFirstRun=-1\r\n[x]\r\nk=v\r\n",
       {{"x", "k"}}},
      {"UTF-16",
       true,
       test::Utf16("[UserInfo]\r\nFirstRun=-1\r\n[Files Setup]\r\nHello=-1\r\n"),
       {}},
  };
  const Settings settings = SavedSettings();
  const RecordedNames names{"J\xFCrgen", "M\xFCller", ""};
  TempDir dir;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++number;
    const std::string ours = SystemPath(dir, "ours" + std::to_string(number) + ".ini");
    const std::string theirs = SystemPath(dir, "theirs" + std::to_string(number) + ".ini");
    if (c.exists) {
      test::WriteFile(ours, c.file);
      test::WriteFile(theirs, c.file);
    }
    ASSERT_TRUE(SaveSettings(ours, settings, names).ok());
    for (const Write& w : kSaveWrites) {
      ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.text, theirs.c_str()));
    }
    const std::string saved_bytes = test::ReadFile(ours);
    const IniDocument saved = IniDocument::Parse(saved_bytes);
    for (const Write& w : kSaveWrites) {
      SCOPED_TRACE(w.key);
      // The text as written, blanks included, in the file's encoding.
      const DecodedProfile decoded = DecodeProfile(saved_bytes);
      const std::string line = std::string(w.key) + "=" + w.text;
      EXPECT_NE(decoded.text.find(
                    decoded.encoding == ProfileEncoding::kAnsi ? line : Utf8FromNarrow(line)),
                std::string::npos);
      EXPECT_EQ(saved.Get(w.section, w.key, "absent"), w.read);
      EXPECT_EQ(ProfileRead(ours, w.section, w.key, "absent"), w.read);
      EXPECT_EQ(ProfileRead(theirs, w.section, w.key, "absent"), w.read);
    }
    for (const Kept& k : c.kept) {
      EXPECT_EQ(ProfileRead(ours, k.section, k.key, "absent"),
                ProfileRead(theirs, k.section, k.key, "absent"))
          << k.section << "/" << k.key;
    }
    // The same encoding, and no section twice.
    EXPECT_EQ(DecodeProfile(saved_bytes).encoding, DecodeProfile(test::ReadFile(theirs)).encoding);
    EXPECT_EQ(SectionHeaders(saved_bytes), SectionHeaders(test::ReadFile(theirs)));
    ExpectSameSettings(Loaded(ours), settings);
  }
}

// The profile functions edit a hidden file and leave it hidden; so does a save.
TEST(SaveSettingsTest, HiddenSettingsFileStaysHidden) {
  TempDir dir;
  const std::string path = SystemPath(dir, "velomir.INI");
  test::WriteFile(path, "[UserInfo]\r\nFirstRun=-1\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SaveSettings(path, SavedSettings(), {}).ok());
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Loaded(path).Hello, 0);
}

}  // namespace
}  // namespace velomire
