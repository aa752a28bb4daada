// "velomire /W" end to end on settings files as sysops and editors leave them: the run reads what
// the Windows profile functions read, and a settings file it cannot make sense of stops it before
// anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/settings/profile_read_cases.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::Visible;

// Put into all four screen files before a run, so a file that still holds it was not written.
constexpr char kOld[] = "old screen\r\n";

// The paths a settings file names: the BBS configuration and the two screens' plain files.
struct Paths {
  std::string dat_file;
  std::string hello;
  std::string bulletin;
};

// One settings file and the outcome of a run with it. An empty error means the run must succeed;
// otherwise it must fail and leave the screens alone.
struct RunCase {
  const char* name;
  // Differs between cases because the program must also find the file when its name is in
  // capitals.
  const char* file_name;  // beside the program
  // A function, because the paths lie in a temporary directory that does not exist yet when the
  // table is built.
  std::function<std::string(const Paths&)> settings;
  std::vector<std::string> written;  // of hello1, hello1c, bday, bdayc; the others stay old
  // Holds "<settings>" where the message names the settings file; the test puts the real path in
  // its place.
  std::string error;                 // the whole line on standard error after "velomire: "
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// The switches are read like any other value: Hello=\t" 0" loses its tab, quotes and inner blank
// and means off, while '-1' means on. A missing switch counts as on, so an empty HelloScreen is an
// error even with no Hello line. A screen that is off needs no path, as the case with CR line ends
// shows by leaving out BulletinScreen.
const RunCase kRunCases[] = {
    {"Utf16WithBothScreensOff",
     "velomir.INI",
     [](const Paths& p) {
       // Utf16() takes ASCII only, so this case relies on a temporary directory whose path is
       // plain ASCII.
       return test::Utf16("[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + p.dat_file +
                          "\r\n[Files Setup]\r\nHello= 0\r\nHelloScreen=" + p.hello +
                          "\r\nBulletin=0\r\nBulletinScreen=" + p.bulletin + "\r\n");
     },
     {},
     ""},
    {"HandTypedWithBlanksQuotesAndComments",
     "velomir.INI",
     [](const Paths& p) {
       // Begins with a UTF-8 byte-order mark, and tabs or blanks trail the paths; if they were
       // kept, the program would look for files of other names.
       return "\xef\xbb\xbf[UserInfo] ; written by hand\n DatFile = " + p.dat_file +
              "\t\n[Files Setup] ;screens\nHello=\t\" 0\"\nHelloScreen = " + p.hello +
              "   \nBulletin = '-1'\nBulletinScreen=\"" + p.bulletin + "\"\n";
     },
     {"bday", "bdayc"},
     ""},
    {"LinesEndingInCrAlone",
     "velomir.INI",
     [](const Paths& p) {
       return "[UserInfo]\rDatFile=" + p.dat_file +
              "\r[Files Setup]\rHello=-1\rHelloScreen=" + p.hello + "\rBulletin=0\r";
     },
     {"hello1", "hello1c"},
     ""},
    {"NameInCapitals",
     "VELOMIR.INI",
     [](const Paths& p) {
       return "[UserInfo]\r\nDatFile=" + p.dat_file + "\r\n[Files Setup]\r\nHello=-1\r\n" +
              "HelloScreen=" + p.hello + "\r\nBulletin= 0\r\n";
     },
     {"hello1", "hello1c"},
     ""},
    {"EmptyDatFile",
     "velomir.INI",
     [](const Paths& p) { return "[UserInfo]\r\nDatFile=\r\n[Files Setup]\r\n" + p.hello; },
     {},
     "<settings>: DatFile is empty"},
    {"EmptyScreenPathOfAScreenThatIsOn",
     "velomir.INI",
     [](const Paths& p) {
       return "[UserInfo]\r\nDatFile=" + p.dat_file + "\r\n[Files Setup]\r\nHelloScreen=\"\"\r\n";
     },
     {},
     "<settings>: HelloScreen is empty"},
    {"EmptyFile",
     "velomir.INI",
     [](const Paths&) { return std::string(); },
     {},
     "<settings>: the file is empty"},
    {"NoText",
     "velomir.INI",
     [](const Paths&) { return std::string(2048, '\0'); },
     {},
     "<settings>: not a text file (it holds a NUL character)"},
};

// Builds a small board in a directory of its own for each test, with the program in bin, the
// board's data in bbs and old screens in screens. The tests add the settings file beside the
// program.
class SettingsRunTest : public testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    program_ = test::InstallProgram(dir_, "bin/velomire");
    // A birthday on 12 June falls two days after the date the tests run at, so the week is not
    // empty.
    dir_.Write("bbs/users.dat", fixture::UserRecord("USER ONE", "06-12-70"));
    dir_.Write("bbs/tarquel.dat",
               fixture::BbsConfiguration("Example Board", "Pat", "Doe", dir_.At("bbs/users.dat")));
    // The screens exist beforehand so that a run which must write nothing can be told from one
    // that overwrites.
    for (const char* screen : {"hello1", "hello1c", "bday", "bdayc"}) {
      dir_.Write(std::string("screens/") + screen, kOld);
    }
  }

  Paths BbsPaths() const {
    // Only the plain files are named, as in real settings; the program adds the "c" for the colour
    // files.
    return {dir_.At("bbs/tarquel.dat"), dir_.At("screens/hello1"), dir_.At("screens/bday")};
  }

  test::RunResult RunAt(const std::string& date) {
    test::RunOptions options;
    // Fixes today's date for the program, so results do not depend on the day the tests run.
    options.date = date;
    return test::Run(program_, {"/W"}, options);
  }

  test::TempDir dir_;
  std::string program_;
};

TEST_P(SettingsRunTest, WritesWhatTheSettingsSayOrNothing) {
  const RunCase& c = GetParam();
  const std::string settings = c.settings(BbsPaths());
  // The returned path is kept because the program's messages quote it in full.
  const std::string settings_path = dir_.Write(std::string("bin/") + c.file_name, settings);
  const test::RunResult result = RunAt("1996-06-10");
  if (c.error.empty()) {
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // A run with both screens off says that it wrote nothing.
    EXPECT_EQ(result.err, c.written.empty() ? "velomire: warning: Hello and Bulletin are both off "
                                              "in " +
                                                  settings_path +
                                                  ": no screen is switched on, so no file was "
                                                  "written\n"
                                            : "");
  } else {
    std::string line = "velomire: " + c.error + "\n";
    // 10 is the length of "<settings>". An error text without that marker would make replace()
    // throw, so each one in the table must contain it.
    line.replace(line.find("<settings>"), 10, settings_path);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(Visible(result.err), Visible(line));
  }
  for (const char* screen : {"hello1", "hello1c", "bday", "bdayc"}) {
    const bool written = std::find(c.written.begin(), c.written.end(), screen) != c.written.end();
    const std::string content = dir_.Read(std::string("screens/") + screen);
    // Checks both directions: listed files must have changed, and the others must still hold the
    // old text.
    EXPECT_EQ(content != kOld, written) << screen << ": " << Visible(content);
    if (written) {
      EXPECT_NE(content.find("Example Board"), std::string::npos) << screen;
    }
  }
  // The exact listings also catch temporary files left behind by a run, whether it succeeded or
  // failed.
  EXPECT_EQ(dir_.List("screens"), (std::vector<std::string>{"bday", "bdayc", "hello1", "hello1c"}));
  EXPECT_EQ(dir_.List("bin"), (std::vector<std::string>{c.file_name, "velomire"}));
  // A /W run only reads its settings, so the file must be the same byte for byte afterwards.
  EXPECT_EQ(Visible(test::ReadFile(settings_path)), Visible(settings));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsRunTest, testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that exists but cannot be read is never taken for a missing one.
TEST_F(SettingsRunTest, SettingsFileThatCannotBeReadStopsTheRun) {
  // Creates velomir.INI as a directory, which exists but cannot be read as a file. This test
  // shares the parameterised fixture but has no parameter, so it must not call GetParam().
  dir_.Write("bin/velomir.INI/inside", "");
  const test::RunResult result = RunAt("1996-06-10");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "velomire: " + dir_.At("bin/velomir.INI") + ": Is a directory\n");
  // The run has to stop before the first screen is touched; falling back to default settings would
  // be the mistake this guards against.
  for (const char* screen : {"hello1", "hello1c", "bday", "bdayc"}) {
    EXPECT_EQ(dir_.Read(std::string("screens/") + screen), kOld) << screen;
  }
}

}  // namespace
}  // namespace velomire
