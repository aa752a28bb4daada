// The unattended run end to end: the real program, installed in a temporary directory with its
// settings file beside it, run with "/W" at a fixed date against BBS files made for the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/june_1996_week.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::RunOptions;
using test::TempDir;

// A BBS with the board, sysop and three users of the June 1996 week, and a program whose
// settings point at it with plain paths of this system.
class UnattendedRun : public ::testing::Test {
 public:
  void SetUp() override {
    program_ = test::InstallProgram(dir_, "bin/velomire");
    dir_.Write("bbs/users.dat", test::June1996WeekUsers());
    WriteConfiguration(dir_.At("bbs/users.dat"));
    dir_.Write("screens/hello/.keep", "");
    dir_.Write("screens/blt/.keep", "");
    WriteSettings("-1", "-1");
  }

  void WriteConfiguration(const std::string& user_file) {
    dir_.Write("bbs/tarquel.dat",
               fixture::BbsConfiguration("Example Board   ", "Pat", "Doe", user_file));
  }

  void WriteSettings(const std::string& hello, const std::string& bulletin,
                     const std::string& hello_screen = "",
                     const std::string& bulletin_screen = "") {
    settings_ = "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dir_.At("bbs/tarquel.dat") +
                "\r\n[Files Setup]\r\nHello=" + hello +
                "\r\nHelloScreen=" + (hello_screen.empty() ? HelloPath() : hello_screen) +
                "\r\nBulletin=" + bulletin + "\r\nBulletinScreen=" +
                (bulletin_screen.empty() ? BulletinPath() : bulletin_screen) + "\r\n";
    dir_.Write("bin/velomir.INI", settings_);
  }

  std::string HelloPath() const { return dir_.At("screens/hello/hello1"); }
  std::string BulletinPath() const { return dir_.At("screens/blt/bday"); }

  test::RunResult RunAt(const std::string& date, long file_size_limit = -1) {
    RunOptions options;
    options.date = date;
    options.file_size_limit = file_size_limit;
    return test::Run(program_, {"/W"}, options);
  }

  // Puts old screens in place, so that a failed run can be seen to have kept them.
  void WriteOldScreens() {
    for (const std::string& path :
         {HelloPath(), HelloPath() + "c", BulletinPath(), BulletinPath() + "c"}) {
      test::WriteFile(path, "old screen " + path + "\r\n");
    }
  }

  void ExpectOldScreensKept() {
    for (const std::string& path :
         {HelloPath(), HelloPath() + "c", BulletinPath(), BulletinPath() + "c"}) {
      EXPECT_EQ(test::ReadFile(path), "old screen " + path + "\r\n") << path;
    }
    EXPECT_EQ(dir_.List("screens/hello"), (std::vector<std::string>{".keep", "hello1", "hello1c"}));
    EXPECT_EQ(dir_.List("screens/blt"), (std::vector<std::string>{".keep", "bday", "bdayc"}));
  }

  TempDir dir_;
  std::string program_;
  std::string settings_;
};

TEST_F(UnattendedRun, WritesTheJune1996WeekByteForByte) {
  const test::RunResult result = RunAt("1996-06-10");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::Visible(test::ReadFile(HelloPath())), test::Visible(test::kJune1996WeekPlain));
  EXPECT_EQ(test::Visible(test::ReadFile(HelloPath() + "c")),
            test::Visible(test::kJune1996WeekColour));
  EXPECT_EQ(test::ReadFile(BulletinPath()), test::kJune1996WeekPlain);
  EXPECT_EQ(test::ReadFile(BulletinPath() + "c"), test::kJune1996WeekColour);
  // The unattended run never writes the settings file.
  EXPECT_EQ(dir_.Read("bin/velomir.INI"), settings_);
}

TEST_F(UnattendedRun, AWeekWithoutBirthdaysSaysSo) {
  const test::RunResult result = RunAt("1996-07-01");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string expected = test::kNoBirthdaysPlain;
  expected.replace(expected.find("Jun-10-96"), 9, "Jul-01-96");
  EXPECT_EQ(test::ReadFile(HelloPath()), expected);
  std::string colour = test::kNoBirthdaysColour;
  colour.replace(colour.find("Jun-10-96"), 9, "Jul-01-96");
  EXPECT_EQ(test::Visible(test::ReadFile(BulletinPath() + "c")), test::Visible(colour));
}

TEST_F(UnattendedRun, AMissingUserFileMeansNoBirthdays) {
  WriteConfiguration(dir_.At("bbs/nobody.dat"));
  const test::RunResult result = RunAt("1996-06-10");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(test::ReadFile(HelloPath()), test::kNoBirthdaysPlain);
}

TEST_F(UnattendedRun, TheSwitchCountsAnywhereInAnyCase) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"/w"}, {"/Wait"}, {"c:/work"}, {"x", "/W", "y"}}) {
    std::remove(HelloPath().c_str());
    RunOptions options;
    options.date = "1996-06-10";
    const test::RunResult result = test::Run(program_, arguments, options);
    EXPECT_EQ(result.exit_code, 0) << arguments[0] << ": " << result.err;
    EXPECT_TRUE(dir_.Exists("screens/hello/hello1")) << arguments[0];
  }
}

TEST_F(UnattendedRun, OnlyTheEnabledScreensAreWritten) {
  WriteOldScreens();
  WriteSettings(" 0", "-1");
  ASSERT_EQ(RunAt("1996-06-10").exit_code, 0);
  EXPECT_EQ(test::ReadFile(HelloPath()), "old screen " + HelloPath() + "\r\n");
  EXPECT_EQ(test::ReadFile(BulletinPath()), test::kJune1996WeekPlain);

  WriteOldScreens();
  WriteSettings(" 0", "0");
  ASSERT_EQ(RunAt("1996-06-10").exit_code, 0);
  ExpectOldScreensKept();
}

TEST_F(UnattendedRun, WithoutSettingsItReadsTheDefaultConfigurationAndCreatesNoSettings) {
  std::remove(dir_.At("bin/velomir.INI").c_str());
  const test::RunResult result = RunAt("1996-06-10");
  // Drive C: is not mapped here, so the default configuration cannot be opened.
  test::ExpectOneErrorLine(result, "c:\\tarquel\\tarquel.dat");
  EXPECT_FALSE(dir_.Exists("bin/velomir.INI"));
}

// Each fault fails the run with one line on standard error and leaves every screen as it was.
struct FaultCase {
  const char* name;
  void (*arrange)(UnattendedRun& run);
  const char* named_in_message;  // relative to the temporary directory
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class UnattendedFault : public UnattendedRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UnattendedFault, ReplacesNothingAndSaysWhy) {
  WriteOldScreens();
  GetParam().arrange(*this);
  const test::RunResult result = RunAt("1996-06-10");
  test::ExpectOneErrorLine(result, dir_.At(GetParam().named_in_message));
  ExpectOldScreensKept();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnattendedFault,
    ::testing::Values(FaultCase{"ConfigurationMissing",
                                [](UnattendedRun& run) {
                                  std::remove(run.dir_.At("bbs/tarquel.dat").c_str());
                                },
                                "bbs/tarquel.dat"},
                      FaultCase{"ConfigurationIsADirectory",
                                [](UnattendedRun& run) {
                                  std::remove(run.dir_.At("bbs/tarquel.dat").c_str());
                                  run.dir_.Write("bbs/tarquel.dat/inside", "");
                                },
                                "bbs/tarquel.dat"},
                      FaultCase{"UserFileIsADirectory",
                                [](UnattendedRun& run) {
                                  run.dir_.Write("bbs/userdir/inside", "");
                                  run.WriteConfiguration(run.dir_.At("bbs/userdir"));
                                },
                                "bbs/userdir"},
                      FaultCase{"BulletinDirectoryMissing",
                                [](UnattendedRun& run) {
                                  run.WriteSettings("-1", "-1", run.HelloPath(),
                                                    run.dir_.At("screens/gone/bday"));
                                },
                                "screens/gone/bday"},
                      FaultCase{"BothScreensOnOnePath",
                                [](UnattendedRun& run) {
                                  run.WriteSettings("-1", "-1", run.HelloPath(), run.HelloPath());
                                },
                                "screens/hello/hello1"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(UnattendedRun, AFullDiskReplacesNothing) {
  WriteOldScreens();
  // Room for the header lines but not for the whole screen.
  const test::RunResult result = RunAt("1996-06-10", 100);
  test::ExpectOneErrorLine(result, "File too large");
  ExpectOldScreensKept();
}

}  // namespace
}  // namespace velomire
