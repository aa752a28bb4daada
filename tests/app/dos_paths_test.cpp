// The unattended run on a BBS laid out as under DOSEMU or DOSBox: drive C: mapped to a directory
// in the settings' "Drives" section, every path written the DOS way, names on disk in either case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

// The names of the BBS's directories and files on disk, and how the sysop wrote the drive key.
struct Layout {
  const char* label;
  const char* drive_key;
  const char* tarquel;
  const char* dat;
  const char* users;
  const char* screen;
  const char* blt;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.label; }

const Layout kLayouts[] = {
    {"UpperCaseNames", "C", "TARQUEL", "TARQUEL.DAT", "USERS.DAT", "SCREEN", "BLT"},
    {"LowerCaseNames", "c", "tarquel", "tarquel.dat", "users.dat", "screen", "blt"},
};

// Line 20 as the BBS writes it: the DOS path padded with blanks.
constexpr char kUserFileLine[] = "C:\\TARQUEL\\USERS.DAT      ";

class DosPathsRun : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    program_ = test::InstallProgram(dir_, "bin/velomire");
    dir_.Write(OnDisk(layout().dat),
               fixture::BbsConfiguration("Example Board", "Pat", "Doe", kUserFileLine));
    dir_.Write(OnDisk(layout().users), fixture::UserRecord("USER ONE", "06-12-70") +
                                           fixture::UserRecord("USER TWO", "01-01-70"));
    dir_.Write(ScreenDir() + "/.keep", "");
    dir_.Write(BulletinDir() + "/.keep", "");
  }

  const Layout& layout() const { return GetParam(); }

  std::string OnDisk(const std::string& name) const {
    return std::string("drive_c/") + layout().tarquel + "/" + name;
  }
  std::string ScreenDir() const { return OnDisk(layout().screen); }
  std::string BulletinDir() const { return OnDisk(layout().blt); }

  void WriteSettings(const std::string& dat_file, const std::string& hello_screen,
                     const std::string& bulletin_screen) {
    dir_.Write("bin/velomir.INI",
               "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dat_file +
                   "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + hello_screen +
                   "\r\nBulletin=-1\r\nBulletinScreen=" + bulletin_screen + "\r\n[Drives]\r\n" +
                   layout().drive_key + "=" + dir_.At("drive_c") + "\r\n");
  }

  test::RunResult RunUnattended() {
    test::RunOptions options;
    options.date = "1996-06-10";
    options.working_directory = dir_.path();
    return test::Run(program_, {"/W"}, options);
  }

  TempDir dir_;
  std::string program_;
};

TEST_P(DosPathsRun, WritesTheScreensIntoTheMappedTree) {
  WriteSettings("C:\\TARQUEL\\TARQUEL.DAT", "c:\\tarquel\\screen\\hello1",
                "C:\\Tarquel\\Blt\\BDay");
  const test::RunResult result = RunUnattended();
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // Existing directories are found whatever their case; the new files keep the names as given.
  EXPECT_EQ(dir_.List("drive_c"), std::vector<std::string>{layout().tarquel});
  EXPECT_EQ(dir_.List(ScreenDir()), (std::vector<std::string>{".keep", "hello1", "hello1c"}));
  EXPECT_EQ(dir_.List(BulletinDir()), (std::vector<std::string>{".keep", "BDay", "BDayc"}));
  const std::string hello = dir_.Read(ScreenDir() + "/hello1");
  EXPECT_NE(hello.find("Example Board\r\n"), std::string::npos) << test::Visible(hello);
  EXPECT_NE(hello.find("   USER ONE                 \r\n"), std::string::npos)
      << test::Visible(hello);
  EXPECT_EQ(hello.find("USER TWO"), std::string::npos) << test::Visible(hello);
  EXPECT_NE(dir_.Read(BulletinDir() + "/BDayc").find("USER ONE"), std::string::npos);
}

// A drive the map does not hold ends the run with one line naming it, before any screen exists.
TEST_P(DosPathsRun, AnUnmappedDriveWritesNoScreen) {
  struct Case {
    const char* dat_file;
    const char* hello_screen;
    const char* bulletin_screen;
  };
  const Case cases[] = {
      {"C:\\TARQUEL\\TARQUEL.DAT", "c:\\tarquel\\screen\\hello1", "D:\\BLT\\BDAY"},
      {"d:\\tarquel\\tarquel.dat", "d:\\tarquel\\screen\\hello1", "d:\\tarquel\\blt\\bday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dat_file);
    WriteSettings(c.dat_file, c.hello_screen, c.bulletin_screen);
    const test::RunResult result = RunUnattended();
    test::ExpectOneErrorLine(result, "drive D: is not mapped");
    EXPECT_EQ(dir_.List(ScreenDir()), std::vector<std::string>{".keep"}) << c.dat_file;
    EXPECT_EQ(dir_.List(BulletinDir()), std::vector<std::string>{".keep"}) << c.dat_file;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DosPathsRun, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velomire
