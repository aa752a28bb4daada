/*
 * Checks loading, saving and checking of the settings against real files in a temporary directory,
 * down to single bytes. The fixture puts an input file in place, loads it or saves over it, and
 * the tests then compare the loaded values, the status text, the bytes on disk and the directory
 * listing. A save is treated as an update of the file already there, so it is tried on missing,
 * empty, damaged and differently encoded files as well as on hand-edited ones. Saves that must
 * fail for want of rights or file size run in a forked child, which keeps the dropped rights and
 * the limit out of the test process.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini.h"
#include "tests/settings/profile_read_cases.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using namespace std::string_view_literals;
using test::Visible;

// The file that a save on the very first start writes: nothing set up, no BBS names yet.
constexpr std::string_view kFirstCreated =
    "[UserInfo]\r\n"
    "SysopFirst=\r\n"
    "SysopLast=\r\n"
    "BBSName=\r\n"
    "FirstRun=-1\r\n"
    "DatFile=c:\\tarquel\\tarquel.dat\r\n"
    "[Files Setup]\r\n"
    "Hello=-1\r\n"
    "HelloScreen=c:\\tarquel\\screen\\hello1\r\n"
    "Bulletin=-1\r\n"
    "BulletinScreen=c:\\tarquel\\blt\\bday\r\n";

// GoogleTest builds a new fixture for each test, so each starts in its own directory without a
// settings file. Within one test the file stays, and a loop that saves repeatedly updates the file
// of the round before.
class SettingsTest : public testing::Test {
 protected:
  // The value text of `key` as it stands in the settings file, blanks included.
  std::string ValueInFile(std::string_view key) const {
    const std::string bytes = dir_.Read(kSettingsFileName);
    // The leading line end makes the key start a line, so a longer key that ends in the same
    // letters does not match. It also means that only CR LF files can be searched, and not for a
    // key on the first line.
    const std::string start = "\r\n" + std::string(key) + "=";
    const size_t at = bytes.find(start);
    if (at == std::string::npos) return "<absent>";
    const size_t value = at + start.size();
    // If no line end follows, find() gives npos; the count is then far past the end and substr()
    // stops at the last byte.
    return bytes.substr(value, bytes.find("\r\n", value) - value);
  }

  // Replaces whatever the settings file held, so a test can call this in a loop without cleaning
  // up.
  Settings LoadFrom(std::string_view file) const {
    test::WriteFile(path_, file);
    return Loaded();
  }

  Settings Loaded() const {
    Settings settings;
    // A failed load is reported with EXPECT, since ASSERT can only be used in a function returning
    // void. The caller still gets the settings and goes on to its own checks.
    const Status status = LoadSettings(path_, settings);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return settings;
  }

  // Must stay declared before path_, whose initialiser calls it: members are initialised in the
  // order of declaration.
  test::TempDir dir_;
  const std::string path_ = dir_.At(kSettingsFileName);
};

// The values a load must give for whatever the file does not set, and also after a load that
// failed.
void ExpectDefaults(const Settings& settings) {
  EXPECT_EQ(settings.DatFile, "c:\\tarquel\\tarquel.dat");
  EXPECT_EQ(settings.FirstRun, -1);
  EXPECT_EQ(settings.Hello, -1);
  EXPECT_EQ(settings.HelloScreen, "c:\\tarquel\\screen\\hello1");
  EXPECT_EQ(settings.Bulletin, -1);
  EXPECT_EQ(settings.BulletinScreen, "c:\\tarquel\\blt\\bday");
  EXPECT_TRUE(settings.Drives.empty());
}

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
  ExpectDefaults(Loaded());
  // Loading alone must not create the file; only a save does.
  EXPECT_FALSE(dir_.Exists(kSettingsFileName));
}

TEST_F(SettingsTest, FileThatCannotBeReadOrIsNoTextFailsNamingIt) {
  // The sv suffix keeps the text after the embedded NUL, where a plain literal would end at it.
  // The two cases that begin with a byte-order mark show that the mark counts neither as content
  // nor as proof of valid text.
  const std::pair<std::string, std::string> cases[] = {
      {"directory", "Is a directory"},
      {std::string("[Files Setup]\r\nHello= 0\r\nBulletin=\0-1\r\n"sv),
       "not a text file (it holds a NUL character)"},
      {std::string(4096, '\0'), "not a text file (it holds a NUL character)"},
      {"\xef\xbb\xbf[Files Setup]\r\nHello=\xff 0\r\n",
       "not valid UTF-8 after its UTF-8 byte-order mark"},
      {"", "the file is empty"},
      {"\xef\xbb\xbf \r\n\t\r\n", "the file is empty"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(reason);
    // Takes away a directory as well as a file: the first case leaves a directory at this path,
    // which the next case could not write over.
    std::filesystem::remove_all(path_);
    // This word is a marker, not file content. Writing a file one level below the settings path
    // turns that path into a directory.
    if (file == "directory") {
      dir_.Write(std::string(kSettingsFileName) + "/inside", "[UserInfo]\r\nFirstRun=0\r\n");
    } else {
      test::WriteFile(path_, file);
    }
    Settings settings;
    // Differs from the default of -1, so the check below shows that a failed load resets the
    // settings instead of leaving them as they were passed in.
    settings.Hello = 0;
    const Status status = LoadSettings(path_, settings);
    EXPECT_EQ(status.ToString(), path_ + ": " + reason);
    ExpectDefaults(settings);
  }
}

TEST_F(SettingsTest, FileWithoutTheKeysGivesTheDefaults) {
  ExpectDefaults(LoadFrom("; nothing here\r\n[UserInfo]\r\n[Files Setup]\r\nOther=1\r\n"));
}

TEST_F(SettingsTest, FirstSaveCreatesTheFileInKeyOrder) {
  const Status status = SaveSettings(path_, Settings{}, RecordedNames{});
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(kFirstCreated));
  // Nothing but the settings file may remain, so a helper file used during the save would show up
  // here.
  EXPECT_EQ(dir_.List(), std::vector<std::string>{kSettingsFileName});
  ExpectDefaults(Loaded());
}

TEST_F(SettingsTest, SaveAfterSetUpRecordsNamesAndBothSwitchesOff) {
  Settings settings;
  settings.FirstRun = 0;
  settings.Hello = 0;
  settings.Bulletin = 0;
  settings.DatFile = "d:\\bbs\\tarquel.dat";
  // Blanks and quotes are written exactly as given but stripped on reading, so this value does not
  // survive a round trip unchanged, unlike DatFile.
  settings.HelloScreen = " \"c:\\screen\\hello1\" ";
  // The byte C4 is not valid UTF-8 here, and it must reach the file as that single byte.
  ASSERT_TRUE(SaveSettings(path_, settings, {"Ann", "Lee", "The \xc4 Board"}).ok());
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)),
            Visible("[UserInfo]\r\n"
                    "SysopFirst=Ann\r\n"
                    "SysopLast=Lee\r\n"
                    "BBSName=The \xc4 Board\r\n"
                    "FirstRun= 0\r\n"
                    "DatFile=d:\\bbs\\tarquel.dat\r\n"
                    "[Files Setup]\r\n"
                    "Hello= 0\r\n"
                    "HelloScreen= \"c:\\screen\\hello1\" \r\n"
                    "Bulletin=0\r\n"
                    "BulletinScreen=c:\\tarquel\\blt\\bday\r\n"));
  // Read back as the profile functions read it: without the blanks and quotes around it.
  const Settings loaded = Loaded();
  EXPECT_EQ(loaded.FirstRun, 0);
  EXPECT_EQ(loaded.Hello, 0);
  EXPECT_EQ(loaded.Bulletin, 0);
  EXPECT_EQ(loaded.DatFile, settings.DatFile);
  EXPECT_EQ(loaded.HelloScreen, "c:\\screen\\hello1");
}

// One number and its expected text under each key. Hello puts a blank where the minus sign would
// be, as in " 1", while Bulletin writes "1" without it.
struct SwitchCase {
  double value;
  std::string_view hello_text;
  std::string_view bulletin_text;
  // Equals the value except for 1e-120, which is replaced by -1 so that the switch stays on rather
  // than being cut to zero on reading.
  double loads_as;
};

// Values other than 0 and -1 come only from a hand-edited file; they are written so that they
// read back as the same number, or at least stay on.
const SwitchCase kSwitchCases[] = {
    {-1, "-1", "-1", -1},
    {0, " 0", "0", 0},
    {-0.0, " 0", "0", 0},
    {1, " 1", "1", 1},
    {0.5, " 0.5", "0.5", 0.5},
    {-0.25, "-0.25", "-0.25", -0.25},
    {0.1, " 0.1", "0.1", 0.1},
    {40000, " 40000", "40000", 40000},
    {-1e20, "-100000000000000000000", "-100000000000000000000", -1e20},
    {1e-120, "-1", "-1", -1},  // its digits would not fit the 99 characters read back
};

TEST_F(SettingsTest, SwitchesAreWrittenWithTheirSignConventionAndReadBack) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(c.value);
    Settings settings;
    settings.Hello = c.value;
    settings.Bulletin = c.value;
    ASSERT_TRUE(SaveSettings(path_, settings, {}).ok());
    EXPECT_EQ(ValueInFile("Hello"), c.hello_text);
    EXPECT_EQ(ValueInFile("Bulletin"), c.bulletin_text);
    const Settings loaded = Loaded();
    // An exact comparison of doubles: the text written for 0.1 must give back the very same
    // double. Negative zero passes because it compares equal to 0.
    EXPECT_EQ(loaded.Hello, c.loads_as);
    EXPECT_EQ(loaded.Bulletin, c.loads_as);
  }
}

TEST_F(SettingsTest, FirstRunIsWrittenWithABlankBeforeNonNegativeValues) {
  // Includes both ends of the 16-bit range. The blank belongs to the text in the file and is
  // skipped on reading, so " 7" loads as 7.
  const std::pair<std::int16_t, std::string_view> cases[] = {
      {-1, "-1"}, {0, " 0"}, {7, " 7"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& [first_run, text] : cases) {
    Settings settings;
    settings.FirstRun = first_run;
    ASSERT_TRUE(SaveSettings(path_, settings, {}).ok());
    EXPECT_EQ(ValueInFile("FirstRun"), text);
    EXPECT_EQ(Loaded().FirstRun, first_run);
  }
}

TEST_F(SettingsTest, FirstRunTakesTheNearestIntegerHalfToEven) {
  // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Reading stops at
  // the first character that cannot continue the number, so "1e5" is 1, and text without a number
  // is 0. Values beyond 16 bits are held at the nearest limit, as 40000 is at 32767, and do not
  // wrap round.
  const std::pair<std::string, std::int16_t> cases[] = {
      {"0.5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"-0.5", 0},
      {"-1.5", -2},
      {"0.49", 0},
      {"-1.2", -1},
      {"1", 1},
      {"-1", -1},
      {" 0", 0},
      {"abc", 0},
      {"", 0},
      {"1e5", 1},
      {"32767.4", 32767},
      {"40000", 32767},
      {"-99999", -32768},
      {std::string(150, '9'), 32767},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(LoadFrom("[UserInfo]\r\nFirstRun=" + text + "\r\n").FirstRun, expected);
  }
}

TEST_F(SettingsTest, HandWrittenFileIsReadAsTyped) {
  // Three characters and 117 more make 120, which is over the 99 that a value may have when read.
  const std::string long_path = "c:\\" + std::string(117, 'd');
  const Settings settings =
      LoadFrom("[USERINFO]\nDATFILE=" + long_path +
               "\nfirstRUN=1\n[files setup]\nhello=\nHELLOSCREEN=\nbulletin=  -0.5x\n"
               "BulletinScreen= 'd:\\blt\\bday' \n");
  EXPECT_EQ(settings.DatFile, long_path.substr(0, 99));
  EXPECT_EQ(settings.FirstRun, 1);
  // A key that is present but empty reads as 0; the default of -1 applies only when the key is
  // absent. The same goes for HelloScreen, which becomes empty and does not fall back to its
  // default path.
  EXPECT_EQ(settings.Hello, 0);
  EXPECT_EQ(settings.HelloScreen, "");
  // The leading blanks are skipped and the number ends before the "x".
  EXPECT_EQ(settings.Bulletin, -0.5);
  EXPECT_EQ(settings.BulletinScreen, "d:\\blt\\bday");
}

TEST_F(SettingsTest, DrivesSectionMapsSingleLetters) {
  const Settings settings = LoadFrom(
      "[Drives]\r\nC=/srv/bbs\r\nd = /mnt/d \t\r\nCD=/no\r\n1=/no\r\nc=/second\r\n\xc4=/no\r\n"
      "[UserInfo]\r\nFirstRun= 0\r\n");
  // The letter is stored in upper case and the path without surrounding blanks, so "d = /mnt/d"
  // becomes D. The first entry for a letter wins, which drops "c=/second", and names that are not
  // exactly one ASCII letter are ignored.
  const DriveMap expected = {{'C', "/srv/bbs"}, {'D', "/mnt/d"}};
  EXPECT_EQ(settings.Drives, expected);
  EXPECT_EQ(settings.FirstRun, 0);
}

TEST_F(SettingsTest, SaveKeepsEveryOtherLine) {
  test::WriteFile(path_,
                  "; Velomire settings\n"
                  "[UserInfo]\n"
                  "datfile=c:\\old.dat\n"
                  "Extra=kept  \n"
                  "\n"
                  "[Drives]\n"
                  "C = /srv/bbs\n"
                  "[Files Setup]\n"
                  "HELLO=-1\n"
                  "Bulletin= -1\n");
  // Bulletin keeps its default of -1, yet its line is still rewritten, from "Bulletin= -1" to
  // "Bulletin=-1". Existing keys are replaced where they stand and take the standard spelling;
  // missing ones are added at the end of their section, before the blank line that closes it.
  Settings settings;
  settings.DatFile = "c:\\new.dat";
  settings.FirstRun = 0;
  settings.Hello = 0;
  settings.HelloScreen = "c:\\h";
  settings.BulletinScreen = "c:\\b";
  ASSERT_TRUE(SaveSettings(path_, settings, {"Ann", "Lee", "Board"}).ok());
  // Lines keep their LF ends, and so do the lines added.
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible("; Velomire settings\n"
                                                           "[UserInfo]\n"
                                                           "DatFile=c:\\new.dat\n"
                                                           "Extra=kept  \n"
                                                           "SysopFirst=Ann\n"
                                                           "SysopLast=Lee\n"
                                                           "BBSName=Board\n"
                                                           "FirstRun= 0\n"
                                                           "\n"
                                                           "[Drives]\n"
                                                           "C = /srv/bbs\n"
                                                           "[Files Setup]\n"
                                                           "Hello= 0\n"
                                                           "Bulletin=-1\n"
                                                           "HelloScreen=c:\\h\n"
                                                           "BulletinScreen=c:\\b\n"));
  // The untouched drive line must still be understood after the save, not merely be present.
  EXPECT_EQ(Loaded().Drives, (DriveMap{{'C', "/srv/bbs"}}));
}

TEST_F(SettingsTest, SaveKeepsTheEncodingLineEndsAndSectionsOfTheFile) {
  // Each file lacks some keys, so the added lines show whether they take over the encoding and
  // line ends. The section headers keep their own spelling, blanks and comments, and must be
  // recognised despite them, or a second section would be appended.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-8 mark, LF, a comment after a header",
       "\xef\xbb\xbf[ userinfo ] ;me\nFirstRun=-1\n[Files Setup];screens\nHello=-1\n",
       "\xef\xbb\xbf[ userinfo ] ;me\nFirstRun= 0\nSysopFirst=A\nSysopLast=\nBBSName=\n"
       "DatFile=c:\\tarquel\\tarquel.dat\n[Files Setup];screens\nHello= 0\n"
       "HelloScreen=c:\\tarquel\\screen\\hello1\nBulletin=-1\nBulletinScreen=c:"
       "\\tarquel\\blt\\bday\n"},
      {"UTF-16, CR alone", test::Utf16("[UserInfo]\rFirstRun=-1\r[FILES SETUP]\rHello=-1\r"),
       test::Utf16("[UserInfo]\rFirstRun= 0\rSysopFirst=A\rSysopLast=\rBBSName=\r"
                   "DatFile=c:\\tarquel\\tarquel.dat\r[FILES SETUP]\rHello= 0\r"
                   "HelloScreen=c:\\tarquel\\screen\\hello1\rBulletin=-1\r"
                   "BulletinScreen=c:\\tarquel\\blt\\bday\r")},
  };
  Settings settings;
  settings.FirstRun = 0;
  settings.Hello = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(path_, c.before);
    ASSERT_TRUE(SaveSettings(path_, settings, {"A", "", ""}).ok());
    EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(c.after));
    // Reading the result back shows that the rewritten file still decodes, which matters for the
    // UTF-16 case.
    EXPECT_EQ(Loaded().Hello, 0);
  }
}

// A damaged or NUL-padded BBS configuration gives names holding a NUL: a save writes each up to
// it, as the Windows function takes its text, so that the file still reads as settings.
TEST_F(SettingsTest, ANulEndsARecordedName) {
  // Built by count because a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  const Settings settings;
  // The second round has to read the file written by the first. A NUL that got into it would make
  // that save fail, since such a file is refused as not being text.
  for (int save = 0; save < 2; ++save) {
    ASSERT_TRUE(SaveSettings(path_, settings, {"Pat" + nul + "x", nul, "My" + nul + "BBS"}).ok());
  }
  EXPECT_EQ(ValueInFile("SysopFirst"), "Pat");
  EXPECT_EQ(ValueInFile("SysopLast"), "");
  EXPECT_EQ(ValueInFile("BBSName"), "My");
  // Called only for the check inside it that the load succeeds.
  Loaded();
}

// "copy con" and DOS editors end a file with ^Z, past which DOS tools read nothing.
TEST_F(SettingsTest, SavePutsNewLinesBeforeTheEndOfFileMark) {
  // The second file has its marks directly after a value, with no line end between them, so the
  // save must separate the value from the marks before adding lines.
  for (const char* file :
       {"[UserInfo]\r\nFirstRun= 0\r\n\x1a", "[UserInfo]\r\nFirstRun= 0\x1a\x1a"}) {
    test::WriteFile(path_, file);
    ASSERT_TRUE(SaveSettings(path_, Settings(), {"Ann", "Lee", "Board"}).ok());
    const std::string saved = dir_.Read(kSettingsFileName);
    // Everything from the first mark on, so one mark for the first file and two for the second.
    const std::string marks = std::string(file).substr(std::string(file).find('\x1a'));
    EXPECT_TRUE(saved.ends_with("BulletinScreen=c:\\tarquel\\blt\\bday\r\n" + marks))
        << Visible(saved);
    // The first mark must be the start of that tail: none may be left in the middle, where it
    // would hide the lines after it.
    EXPECT_EQ(saved.find('\x1a'), saved.size() - marks.size()) << Visible(saved);
    // The file said 0 and the saved default is -1, so the old line was really updated.
    EXPECT_EQ(Loaded().FirstRun, -1);
  }
}

// An empty file is an error when loading, but a save treats it like a missing one and writes the
// full set of keys.
TEST_F(SettingsTest, SaveReplacesAnEmptyFile) {
  test::WriteFile(path_, "");
  ASSERT_TRUE(SaveSettings(path_, Settings{}, {}).ok());
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(kFirstCreated));
}

TEST_F(SettingsTest, SaveLeavesAFileThatIsNoTextAlone) {
  // The explicit length keeps the NULs in the string: 22 bytes of text followed by three of them.
  const std::string damaged("[Drives]\r\nC=/srv/bbs\r\n\0\0\0\0", 25);
  test::WriteFile(path_, damaged);
  const Status status = SaveSettings(path_, Settings{}, {});
  EXPECT_EQ(status.ToString(), path_ + ": not a text file (it holds a NUL character)");
  // Unlike an empty file, this one still holds a drive entry that could be rescued, so a refused
  // save must not change a byte.
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(damaged));
}

TEST_F(SettingsTest, EmptySettingInUseIsNamedWithTheFile) {
  const struct {
    std::string_view file;
    std::string_view failure;  // empty: ok
  } cases[] = {
      {"[UserInfo]\r\nDatFile=\r\n", "DatFile is empty"},
      {"[UserInfo]\r\nDatFile=\"\"\r\n", "DatFile is empty"},
      {"[Files Setup]\r\nHelloScreen=  \r\n", "HelloScreen is empty"},
      {"[Files Setup]\r\nBulletinScreen=\r\n", "BulletinScreen is empty"},
      {"[Files Setup]\r\nHello= 0\r\nHelloScreen=\r\nBulletin=0\r\nBulletinScreen=\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Status status = CheckSettingsInUse(LoadFrom(c.file), path_);
    // Turns success into an empty string, so that both outcomes go through one comparison and a
    // mismatch prints the message.
    EXPECT_EQ(status.ok() ? "" : status.ToString(),
              c.failure.empty() ? "" : path_ + ": " + std::string(c.failure));
  }
}

#ifndef _WIN32  // fork, resource limits and POSIX permissions
// How a save in a child process is hindered for real.
enum class Hindrance {
  // Files may not grow beyond a few bytes, so every write of the new file fails.
  kFileSizeLimit,
  // The child runs without root's rights (as "nobody" when the tests run as root), so that file
  // and directory permissions hold.
  kPermissions,
};

// In a forked child: gives up root's rights for those of "nobody"; false when that fails.
bool DropRootRights() {
  constexpr uid_t kNobody = 65534;
  // The order matters: once the user ID is given up, the process no longer has the right to change
  // its groups. A process that is not root has nothing to drop and succeeds at once.
  return geteuid() != 0 ||
         (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

// Saves set-up settings in a child process; 0 when the save failed naming `path`, 1 when it
// reported success, 2 when it named another path, 3 when the child could not be set up.
int SaveInChild(const std::string& path, Hindrance hindrance) {
  return test::InChild(
      [&] {
        // Done inside the child, because setuid() by root cannot be taken back and the parent
        // needs its rights for the checks and the clean-up.
        if (hindrance == Hindrance::kPermissions && !DropRootRights()) return 3;
        Settings settings;
        settings.FirstRun = 0;
        const Status status = SaveSettings(path, settings, {"Ann", "Lee", "Board"});
        // Success is the unwanted outcome here, hence 1. A failure must name the settings file
        // itself and not some helper file used while writing.
        return status.ok() ? 1 : status.path() == path ? 0 : 2;
      },
      hindrance == Hindrance::kFileSizeLimit ? 16 : -1);
}

constexpr char kVerdicts[] = "1: reported success, 2: named another path, 3: child set-up";

TEST_F(SettingsTest, FailedWriteLeavesTheOldFile) {
  test::WriteFile(path_, kFirstCreated);
  EXPECT_EQ(SaveInChild(path_, Hindrance::kFileSizeLimit), 0) << kVerdicts;
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(kFirstCreated));
  // A partly written new file must not be left behind either.
  EXPECT_EQ(dir_.List(), std::vector<std::string>{kSettingsFileName});
}

// The file is read-only too, for every account that runs the test: a file the run may write in
// a directory it may not is rewritten in place, which is a save that succeeds.
TEST_F(SettingsTest, ReadOnlyDirectoryFailsAndLeavesTheOldFile) {
  test::WriteFile(path_, kFirstCreated);
  // The modes are set after the file is written and before the child starts, the file first and
  // its directory second.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  EXPECT_EQ(SaveInChild(path_, Hindrance::kPermissions), 0) << kVerdicts;
  EXPECT_EQ(Visible(dir_.Read(kSettingsFileName)), Visible(kFirstCreated));
  EXPECT_EQ(dir_.List(), std::vector<std::string>{kSettingsFileName});
}

// Neither blocks nor reads on without end: a FIFO, and a device behind a link.
TEST_F(SettingsTest, FifoOrDeviceInPlaceOfTheFileFailsToLoad) {
  for (const bool fifo : {true, false}) {
    // Removes the entry itself, so on the second round the FIFO goes; on the first there is
    // nothing to remove, which is no error.
    std::filesystem::remove(path_);
    // Both calls return 0 on success, so one assertion covers whichever was made.
    ASSERT_EQ(fifo ? mkfifo(path_.c_str(), 0600) : symlink("/dev/zero", path_.c_str()), 0);
    Settings settings;
    const Status status = LoadSettings(path_, settings);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.path(), path_);
    EXPECT_FALSE(SaveSettings(path_, Settings{}, {}).ok());
  }
}

TEST_F(SettingsTest, FileWithoutReadPermissionFailsToLoad) {
  // Lets the account the child switches to enter the directory, so that the denial can only come
  // from the file.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  test::WriteFile(path_, "[Files Setup]\r\nHello= 0\r\n");
  // Write permission alone: the file could be opened for writing but not for reading.
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  const int verdict = test::InChild([&] {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      return 3;
    }
    Settings settings;
    const Status status = LoadSettings(path_, settings);
    // The file says 0, so -1 shows that nothing of it was taken over. Both the exact message and
    // the default are needed for a pass.
    return status.ToString() == path_ + ": Permission denied" && settings.Hello == -1 ? 0 : 1;
  });
  EXPECT_EQ(verdict, 0) << "1: loaded otherwise, 3: child set-up";
}

TEST_F(SettingsTest, FileWithoutReadPermissionIsNotOverwritten) {
  // The directory is open to everyone: only the unreadable file stands in the way.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  test::WriteFile(path_, "[Drives]\r\nC=/srv/bbs\r\n");
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  EXPECT_EQ(SaveInChild(path_, Hindrance::kPermissions), 0) << kVerdicts;
  // Gives read permission back, without which a parent that is not root could not check the
  // contents.
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  EXPECT_EQ(dir_.Read(kSettingsFileName), "[Drives]\r\nC=/srv/bbs\r\n");
  EXPECT_EQ(dir_.List(), std::vector<std::string>{kSettingsFileName});
}

TEST_F(SettingsTest, SaveKeepsTheFilesModeAndOwner) {
  test::WriteFile(path_, kFirstCreated);
  // A mode that a newly created file would not get under the common umask of 022, so finding it
  // later means it was carried over.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  // Root can give the file away, as a sysop's "chown bbs velomir.INI" would.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(SaveSettings(path_, Settings{}, {"Ann", "", ""}).ok());
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // A new inode number means a new file took the old one's place. Mode and owner therefore do not
  // stay by themselves and have to be copied to it.
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced as a whole";
  // The mask removes the file type bits and leaves the permission and set-ID bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(dir_.Read(kSettingsFileName).find("SysopFirst=Ann"), std::string::npos);
}
#endif  // _WIN32

TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsLeftAlone) {
  dir_.Write(std::string(kSettingsFileName) + "/inside", "kept");
  // A save that went on to write would clear away this leftover of an interrupted one.
  const std::string leftover = std::string(kSettingsFileName) + ".vlm-AbC123";
  dir_.Write(leftover, "half");
  const Status status = SaveSettings(path_, Settings{}, {});
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), path_);
  // The leftover still being there shows that the save gave up before it began to write.
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{kSettingsFileName, leftover}));
  EXPECT_EQ(dir_.Read(std::string(kSettingsFileName) + "/inside"), "kept");
}

#ifndef _WIN32  // names with a case
TEST(FindSettingsFileTest, FindsTheFileWhateverTheCaseOfItsName) {
  // With no match the standard name is returned, ready for a first save. The exact spelling wins
  // over others; without it "Velomir.Ini" is expected before "velomir.ini", and a name that merely
  // contains the right one does not count.
  const struct {
    std::vector<std::string> names;
    std::string found;
  } cases[] = {
      {{}, "velomir.INI"},
      {{"VELOMIR.INI"}, "VELOMIR.INI"},
      {{"velomir.ini", "Velomir.Ini"}, "Velomir.Ini"},
      {{"velomir.ini", "velomir.INI"}, "velomir.INI"},
      {{"velomir.ini.bak", "xvelomir.INI"}, "velomir.INI"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that names from an earlier one cannot be found.
    test::TempDir dir;
    for (const std::string& name : c.names) dir.Write(name, "");
    EXPECT_EQ(FindSettingsFile(dir.path()), dir.At(c.found)) << c.found;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
