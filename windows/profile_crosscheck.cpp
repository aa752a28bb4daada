// Checks the settings file's INI layer against the system's own profile functions: on a table of
// files, GetPrivateProfileStringA and IniDocument read the same values, LoadSettings agrees with
// what the profile functions deliver, and the nine writes of a save leave a file that the
// profile functions read back as they read their own writes. Where the program deliberately
// reads otherwise than the profile functions, the row names the difference.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

// The profile functions want a full path with Windows separators.
std::string SystemPath(const TempDir& dir, std::string_view name) {
  std::string path = dir.At(name);
  // The replacement covers the whole path, including the part that names the temporary directory.
  // The resulting string serves the profile calls as well as the test helpers and LoadSettings, so
  // both sides work on one file.
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Reads one value through the system. A missing file, section or key gives `fallback`, while a key
// that is there with nothing after the "=" gives an empty string. A value too long for the buffer
// comes back cut, without an error.
std::string ProfileRead(const std::string& path, const char* section, const char* key,
                        const char* fallback) {
  char buffer[kProfileBufferSize];
  const DWORD length =
      GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path.c_str());
  // The returned length leaves out the terminating null and is the buffer size less one when the
  // value was cut. That is why a value of 120 characters is expected back as 99 characters from a
  // buffer of 100.
  return std::string(buffer, length);
}

// Two different halves show where a cut falls: the first 99 characters are 60 times "a" and 39
// times "b". It has to stay above kReadCases, whose rows copy it while the file's globals are
// initialized in order of definition.
const std::string kLong120 = std::string(60, 'a') + std::string(60, 'b');

// One file text and one lookup in it. The last two members default to null, so a row on which both
// readers agree simply ends after `value`.
struct ReadCase {
  const char* what;
  // The whole text of the file. It is written to disk for the profile functions and handed to
  // IniDocument::Parse directly.
  std::string file;
  const char* section;
  const char* key;
  // Differs from the value in every row where the key can be found, so that a failed lookup cannot
  // pass for a successful one. "blanks around the key" uses "0" for this reason, because its value
  // is "-1".
  const char* fallback;
  std::string value;  // what the program reads
  // Where the profile functions read otherwise: what they give, and why the program differs.
  const char* platform_value = nullptr;
  // Printed when the profile functions do not give what the row expects of them. Set it together
  // with `platform_value`.
  const char* difference = nullptr;
};

// The rows fix the lookup rules both readers share: names match in any case, the first of two
// equal keys wins ("Hello=1" before "Hello=2" gives "1"), a key above the first section is not
// found, and an empty value is not replaced by the fallback. The last four rows hold the
// differences.
const ReadCase kReadCases[] = {
    {"key as written", "[UserInfo]\r\nDatFile=c:\\bbs\\bbs.dat\r\n", "UserInfo", "Datfile", "d",
     "c:\\bbs\\bbs.dat"},
    {"key in capitals", "[UserInfo]\r\nDATFILE=c:\\bbs\\bbs.dat\r\n", "UserInfo", "Datfile", "d",
     "c:\\bbs\\bbs.dat"},
    {"key in small letters", "[Files Setup]\r\nhelloscreen=x\r\n", "Files Setup", "HelloScreen",
     "d", "x"},
    {"section in another case", "[files setup]\r\nHello=0\r\n", "Files Setup", "Hello", "-1", "0"},
    {"empty value", "[Files Setup]\r\nHelloScreen=\r\n", "Files Setup", "HelloScreen", "d", ""},
    {"empty number", "[Files Setup]\r\nHello=\r\n", "Files Setup", "Hello", "-1", ""},
    {"missing key", "[Files Setup]\r\nHello=0\r\n", "Files Setup", "Bulletin", "-1", "-1"},
    {"missing section", "[UserInfo]\r\nHello=0\r\n", "Files Setup", "Hello", "-1", "-1"},
    {"empty file", "", "UserInfo", "firstrun", "-1", "-1"},
    {"value of 120 characters", "[UserInfo]\r\nDatFile=" + kLong120 + "\r\n", "UserInfo", "Datfile",
     "d", kLong120.substr(0, 99)},
    {"value of 99 characters", "[UserInfo]\r\nDatFile=" + kLong120.substr(0, 99) + "\r\n",
     "UserInfo", "Datfile", "d", kLong120.substr(0, 99)},
    {"key of the same name in the section before",
     "[UserInfo]\r\nHello=1\r\n[Files Setup]\r\nHello=0\r\n", "Files Setup", "Hello", "-1", "0"},
    {"key of the same name in the section after",
     "[UserInfo]\r\nFirstRun=-1\r\nDatFile=c:\\a\r\n[Files Setup]\r\nDatFile=c:\\b\r\n", "UserInfo",
     "Datfile", "d", "c:\\a"},
    {"key above the first section", "Hello=5\r\n[Files Setup]\r\nBulletin=0\r\n", "Files Setup",
     "Hello", "-1", "-1"},
    {"duplicate key", "[Files Setup]\r\nHello=1\r\nHello=2\r\n", "Files Setup", "Hello", "-1", "1"},
    {"blanks around the key", "[Files Setup]\r\n  Hello  =-1\r\n", "Files Setup", "Hello", "0",
     "-1"},
    {"lines ending in LF alone", "[Files Setup]\nHello=0\nBulletin=0\n", "Files Setup", "Hello",
     "-1", "0"},
    {"8-bit characters", "[UserInfo]\r\nBBSName=J\xFCrgen's BBS\r\n", "UserInfo", "BBSName", "d",
     "J\xFCrgen's BBS"},
    {"leading blank of a number", "[UserInfo]\r\nFirstRun= 0\r\n", "UserInfo", "firstrun", "-1",
     " 0", "0", "the profile functions trim blanks around a value; the program keeps them"},
    {"trailing blanks of a path", "[Files Setup]\r\nHelloScreen=c:\\hello1  \r\n", "Files Setup",
     "HelloScreen", "d", "c:\\hello1  ", "c:\\hello1",
     "the profile functions trim blanks around a value; the program keeps them"},
    {"tabs around a value", "[Files Setup]\r\nHelloScreen=\tc:\\hello1\t\r\n", "Files Setup",
     "HelloScreen", "d", "\tc:\\hello1\t", "c:\\hello1",
     "the profile functions trim tabs around a value as blanks; the program keeps them"},
    {"quoted value", "[Files Setup]\r\nHelloScreen=\"c:\\hello1\"\r\n", "Files Setup",
     "HelloScreen", "d", "\"c:\\hello1\"", "c:\\hello1",
     "the profile functions take off the quotes around a value; the program keeps them"},
};

// Each row is checked twice, once for each reader. Both are EXPECT checks, so a mismatch in one
// reader still lets the other and the remaining rows report.
TEST(ProfileReadTest, ProgramReadsWhatTheProfileFunctionsRead) {
  TempDir dir;
  int number = 0;
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    // A file of its own for every case: the profile functions cache what they read.
    const std::string path = SystemPath(dir, "read" + std::to_string(++number) + ".ini");
    test::WriteFile(path, c.file);
    EXPECT_EQ(IniDocument::Parse(c.file).Get(c.section, c.key, c.fallback), c.value);
    // A null `platform_value` means that both readers must give the same text.
    const std::string platform = c.platform_value != nullptr ? c.platform_value : c.value;
    EXPECT_EQ(ProfileRead(path, c.section, c.key, c.fallback), platform)
        << (c.difference != nullptr ? c.difference : "no difference expected");
  }
}

// The file is never written, so both readers have to fall back. The literal passed to the profile
// function is also the default that LoadSettings must supply by itself.
TEST(ProfileReadTest, MissingFileGivesTheDefault) {
  TempDir dir;
  const std::string path = SystemPath(dir, "missing.ini");
  EXPECT_EQ(ProfileRead(path, "UserInfo", "Datfile", "c:\\tarquel\\tarquel.dat"),
            "c:\\tarquel\\tarquel.dat");
  EXPECT_EQ(LoadSettings(path).DatFile, "c:\\tarquel\\tarquel.dat");
}

// The settings as LoadSettings would make them from what the profile functions deliver.
Settings SettingsThroughProfile(const std::string& path) {
  // The fallbacks for the three texts come from a default Settings, so a missing key gives the
  // same text here as in a Settings nobody has filled.
  const Settings defaults;
  const auto text = [&](const char* section, const char* key, const std::string& fallback) {
    return ProfileRead(path, section, key, fallback.c_str());
  };
  // The "-1" stands in only for a missing key. "Hello=" with nothing after it reaches ParseNumber
  // as an empty string.
  const auto number = [&](const char* section, const char* key) {
    return ParseNumber(ProfileRead(path, section, key, "-1"));
  };
  Settings settings;
  settings.DatFile = text("UserInfo", "Datfile", defaults.DatFile);
  // FirstRun is a 16-bit whole number, so the parsed value is rounded to the nearest one, and
  // halves go to the even neighbour in the default rounding mode: -1.4 becomes -1. The cast has no
  // defined result outside -32768 to 32767, so test files must keep FirstRun within that range.
  settings.FirstRun = static_cast<std::int16_t>(std::nearbyint(number("UserInfo", "firstrun")));
  settings.Hello = number("Files Setup", "Hello");
  settings.HelloScreen = text("Files Setup", "HelloScreen", defaults.HelloScreen);
  settings.Bulletin = number("Files Setup", "Bulletin");
  settings.BulletinScreen = text("Files Setup", "BulletinScreen", defaults.BulletinScreen);
  return settings;
}

// Compares field by field, so that a failure names the field. These are the six fields
// SettingsThroughProfile fills; a setting added there needs a line here as well.
void ExpectSameSettings(const Settings& program, const Settings& platform) {
  EXPECT_EQ(program.DatFile, platform.DatFile);
  EXPECT_EQ(program.FirstRun, platform.FirstRun);
  EXPECT_EQ(program.Hello, platform.Hello);
  EXPECT_EQ(program.HelloScreen, platform.HelloScreen);
  EXPECT_EQ(program.Bulletin, platform.Bulletin);
  EXPECT_EQ(program.BulletinScreen, platform.BulletinScreen);
}

// Text values in these files must have no blanks, tabs or quotes around them, because the two
// readers differ there by design. Blanks before a number are fine: " 0" and the trimmed "0" have
// to parse to the same number.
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
      {"empty values",
       "[UserInfo]\r\nFirstRun=\r\nDatFile=\r\n[Files Setup]\r\nHello=\r\n"
       "HelloScreen=\r\nBulletin=\r\nBulletinScreen=\r\n"},
      {"values of 120 characters", "[UserInfo]\r\nDatFile=" + kLong120 +
                                       "\r\n[Files Setup]\r\nHelloScreen=" + kLong120 +
                                       "\r\nBulletinScreen=" + kLong120 + "\r\n"},
      {"missing sections", "[Other]\r\nHello=0\r\n"},
      {"only one section", "[Files Setup]\r\nHello=0\r\nBulletin=0\r\n"},
      {"numbers with fractions and text",
       "[UserInfo]\r\nFirstRun=-1.4x\r\n[Files Setup]\r\n"
       "Hello=.5\r\nBulletin=off\r\n"},
  };
  TempDir dir;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = SystemPath(dir, "load" + std::to_string(++number) + ".ini");
    test::WriteFile(path, c.file);
    ExpectSameSettings(LoadSettings(path), SettingsThroughProfile(path));
  }
}

// The nine writes of a save, in their order, with the texts the settings below give.
struct Write {
  const char* section;
  const char* key;
  // The exact text expected in the saved file, with any leading blank. The same text is given to
  // the system's write function.
  const char* text;
  // What the profile functions read back, where they read otherwise than the text written.
  const char* platform_value = nullptr;
};

// These rows must match SavedSettings and the recorded names in the test below; change them
// together. A number that is not negative carries a blank where the minus sign would stand, so 0
// is written as " 0" but -1 as "-1".
const Write kSaveWrites[] = {
    {"UserInfo", "SysopFirst", "J\xFCrgen"},
    {"UserInfo", "SysopLast", "M\xFCller"},
    {"UserInfo", "BBSName", ""},
    {"UserInfo", "FirstRun", " 0", "0"},
    {"UserInfo", "DatFile", "c:\\tarquel\\tarquel.dat"},
    {"Files Setup", "Hello", " 0", "0"},
    {"Files Setup", "HelloScreen", "d:\\screens\\hello1.txt"},
    {"Files Setup", "Bulletin", "-1"},
    {"Files Setup", "BulletinScreen", "d:\\blt\\bday"},
};

// DatFile is left at its default, which is the path kSaveWrites expects. Hello is 0 and Bulletin
// -1, so that both written forms of a number occur.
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

// Two files start out equal. One goes through SaveSettings, the other through nine system writes,
// and then both are read back through the profile functions and must give the same values.
TEST(SaveSettingsTest, ProfileFunctionsReadTheSaveAsTheirOwnWrites) {
  const struct {
    const char* what;
    // An empty string is a case of its own: the file exists but holds nothing.
    const char* file;  // nullptr: no file before the save
    std::vector<Kept> kept;
  } cases[] = {
      {"no file", nullptr, {}},
      {"empty file", "", {}},
      {"both sections, keys in other cases",
       "[userinfo]\r\nFIRSTRUN=-1\r\nOther=x\r\n[files setup]\r\nhello=-1\r\nBULLETINSCREEN=c:\\o"
       "\r\n",
       {{"UserInfo", "Other"}}},
      {"keys added to a section followed by another",
       "[UserInfo]\r\nDatFile=c:\\old\r\n[Drives]\r\nC=/srv/bbs\r\n[Files Setup]\r\nHello=-1\r\n",
       {{"Drives", "C"}}},
      {"section followed by a blank line and another",
       "[UserInfo]\r\nFirstRun=-1\r\n\r\n[Other]\r\nk=v\r\n",
       {{"Other", "k"}}},
      {"only the second section", "[Files Setup]\r\nBulletin=0\r\n", {}},
  };
  const Settings settings = SavedSettings();
  // The empty BBS name checks that a save writes the key even when it has no value.
  const RecordedNames names{"J\xFCrgen", "M\xFCller", ""};
  TempDir dir;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++number;
    const std::string ours = SystemPath(dir, "ours" + std::to_string(number) + ".ini");
    const std::string theirs = SystemPath(dir, "theirs" + std::to_string(number) + ".ini");
    if (c.file != nullptr) {
      test::WriteFile(ours, c.file);
      test::WriteFile(theirs, c.file);
    }
    // Stops the whole test on failure, since every later check reads this file.
    ASSERT_TRUE(SaveSettings(ours, settings, names).ok());
    for (const Write& w : kSaveWrites) {
      // An empty text writes the key with an empty value; a null pointer would delete the key
      // instead.
      ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.text, theirs.c_str()));
    }
    const IniDocument saved = IniDocument::Parse(test::ReadFile(ours));
    for (const Write& w : kSaveWrites) {
      SCOPED_TRACE(w.key);
      // The program's own reader must return the text unchanged, leading blank included. The
      // fallback "absent" equals none of the written texts, so a missing key is told apart from
      // the empty BBSName.
      EXPECT_EQ(saved.Get(w.section, w.key, "absent"), w.text);
      const std::string read_back = w.platform_value != nullptr ? w.platform_value : w.text;
      EXPECT_EQ(ProfileRead(ours, w.section, w.key, "absent"), read_back)
          << "the profile functions trim blanks around a value; the program writes them";
      // Holds the expected text against the system's own write too, which confirms the
      // `platform_value` entries of the table.
      EXPECT_EQ(ProfileRead(theirs, w.section, w.key, "absent"), read_back);
    }
    for (const Kept& k : c.kept) {
      // Both files began with the same keys, so the system's file serves as the measure of what
      // should have survived.
      EXPECT_EQ(ProfileRead(ours, k.section, k.key, "absent"),
                ProfileRead(theirs, k.section, k.key, "absent"))
          << k.section << "/" << k.key;
    }
    // Closes the circle through the program alone: the " 0" in the file must load as 0 again. The
    // names are not part of this comparison.
    ExpectSameSettings(LoadSettings(ours), settings);
  }
}

}  // namespace
}  // namespace velomire
