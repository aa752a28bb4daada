// The unattended run end to end on damaged, odd and oversized input: a short BBS configuration,
// hand-mangled settings files, user files with a trailing partial record or beyond 32767
// records. Each case states what the program does with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

using namespace std::string_literals;

constexpr char kDate[] = "1996-06-10";
constexpr char kHeader[] =
    "Example Board\r\nSysop: Pat Doe\r\nBirthdays coming up this week! (Jun-10-96)\r\n";
constexpr char kNoBirthdays[] = " \r\nNo birthdays coming up this week!\r\n";
const std::string kMegabyte(1 << 20, 'x');

// The plain HELLO screen of a week whose only birthdays are `names` on 12 June.
std::string HelloWithBirthdays(const std::vector<std::string>& names) {
  std::string screen = kHeader + " \r\nJun-12\r\n"s;
  for (const std::string& name : names) {
    screen += "   " + name + std::string(fixture::kNameWidth - name.size(), ' ') + "\r\n";
  }
  return screen;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override { bbs_.WriteUsers(UsersBornOn(1, 2, "06-12-70")); }

  std::string Hello() const { return bbs_.dir().Read("screens/hello1"); }

  InstalledBbs bbs_;
};

// A configuration of fewer than 20 lines has no user-file line: no birthdays, whoever the user
// file beside it holds; the lines it has still name the board and the sysop.
struct ShortConfiguration {
  int lines;
  std::string header;
};

void PrintTo(const ShortConfiguration& c, std::ostream* out) { *out << c.lines << " lines"; }

class ShortConfigurationTest : public BadInput,
                               public ::testing::WithParamInterface<ShortConfiguration> {};

TEST_P(ShortConfigurationTest, MeansNoBirthdays) {
  test::WriteFile(bbs_.ConfigurationPath(),
                  fixture::BbsConfiguration("Example Board", "Pat", "Doe", bbs_.UserFilePath(),
                                            GetParam().lines));
  const RunResult result = bbs_.RunAt(kDate);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(
      Visible(Hello()),
      Visible(GetParam().header + "Birthdays coming up this week! (Jun-10-96)\r\n" + kNoBirthdays));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShortConfigurationTest,
    ::testing::Values(ShortConfiguration{0, "\r\nSysop:  \r\n"},
                      ShortConfiguration{2, "Example Board\r\nSysop: Pat \r\n"},
                      ShortConfiguration{19, "Example Board\r\nSysop: Pat Doe\r\n"}),
    [](const auto& info) { return std::to_string(info.param.lines); });

// Settings files a sysop or a damaged disk could leave; the screens named in them that must be
// written, and what the run says.
struct SettingsCase {
  const char* name;
  std::function<std::string(const InstalledBbs&)> settings;
  std::function<std::vector<std::string>(const InstalledBbs&)> written;  // under screens/
  int exit_code;
  const char* error;  // in the one line on standard error, or "" for none
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

std::string FilesSetup(const InstalledBbs& bbs) {
  return "[Files Setup]\r\nHello=-1\r\nHelloScreen=" + bbs.ScreenPaths()[0] +
         "\r\nBulletin=-1\r\nBulletinScreen=" + bbs.ScreenPaths()[2] + "\r\n";
}

std::string UserInfo(const InstalledBbs& bbs) {
  return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + bbs.ConfigurationPath() + "\r\n";
}

std::vector<std::string> BothScreens(const InstalledBbs&) {
  return {"bday", "bdayc", "hello1", "hello1c"};
}
std::vector<std::string> HelloOnly(const InstalledBbs&) { return {"hello1", "hello1c"}; }
std::vector<std::string> NoScreen(const InstalledBbs&) { return {}; }

// A value is delivered up to 99 characters: a screen path of a megabyte names the file of its
// first 99 characters.
std::string LongHelloPath(const InstalledBbs& bbs) {
  return bbs.ScreenDirectory() + "/" + std::string(kMegabyte.size(), 'h');
}
std::string CutHelloName(const InstalledBbs& bbs) {
  return LongHelloPath(bbs).substr(bbs.ScreenDirectory().size() + 1,
                                   99 - bbs.ScreenDirectory().size() - 1);
}

const SettingsCase kSettingsCases[] = {
    // No text holds a NUL byte: a settings file with one is damaged, and the run stops before it
    // reads or writes anything, naming the settings file.
    {"NulBytesInACommentAndANumber",
     [](const InstalledBbs& bbs) {
       return UserInfo(bbs) + ";\0comment\r\n"s +
              "[Files Setup]\r\nHello=-1\r\nHelloScreen=" + bbs.ScreenPaths()[0] +
              "\r\nBulletin=\0-1\r\nBulletinScreen="s + bbs.ScreenPaths()[2] + "\r\n";
     },
     NoScreen, 1, "velomir.INI: not a text file (it holds a NUL character)"},
    {"NulByteInThePathOfTheConfiguration",
     [](const InstalledBbs& bbs) {
       return "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + bbs.ConfigurationPath() + "\0.old\r\n"s +
              FilesSetup(bbs);
     },
     NoScreen, 1, "velomir.INI: not a text file (it holds a NUL character)"},
    {"LinesOfAMegabyte",
     [](const InstalledBbs& bbs) {
       return UserInfo(bbs) + kMegabyte + "\r\n" + kMegabyte + "=" + kMegabyte +
              "\r\n[Files Setup]\r\nHelloScreen=" + LongHelloPath(bbs) + "\r\nBulletin=0\r\n";
     },
     [](const InstalledBbs& bbs) {
       return std::vector<std::string>{CutHelloName(bbs), CutHelloName(bbs) + "c"};
     },
     0, "line 4 of "},
    // Keys outside any section are never found: every setting takes its default, and the default
    // configuration on drive C: cannot be opened here.
    {"NoSections",
     [](const InstalledBbs& bbs) {
       return "FirstRun= 0\r\nDatFile=" + bbs.ConfigurationPath() +
              "\r\nHello=-1\r\nHelloScreen=" + bbs.ScreenPaths()[0] + "\r\n";
     },
     NoScreen, 1, "c:\\tarquel\\tarquel.dat"},
    {"KeysBeforeTheFirstSection",
     [](const InstalledBbs& bbs) {
       return "DatFile=" + bbs.dir().At("nothing.dat") +
              "\r\nHelloScreen=" + bbs.ScreenDirectory() + "/stray\r\nBulletin=0\r\n" +
              UserInfo(bbs) + FilesSetup(bbs);
     },
     BothScreens, 0, ""},
    // The first of two sections or keys of one name is the one read; the second section, in
    // another case, is never looked at, so Hello keeps its default (on).
    {"DuplicateSectionsAndKeys",
     [](const InstalledBbs& bbs) {
       return UserInfo(bbs) + "DatFile=" + bbs.dir().At("nothing.dat") + "\r\n[Files Setup]\r\n" +
              "HelloScreen=" + bbs.ScreenPaths()[0] + "\r\nHelloScreen=" + bbs.ScreenDirectory() +
              "/second\r\nBulletin=0\r\n[files setup]\r\nHello=0\r\nBulletin=-1\r\n" +
              "BulletinScreen=" + bbs.ScreenDirectory() +
              "/third\r\n[UserInfo]\r\nDatFile=" + bbs.dir().At("nothing.dat") + "\r\n";
     },
     HelloOnly, 0, ""},
};

class SettingsFileTest : public BadInput, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileTest, IsReadAsStated) {
  const SettingsCase& c = GetParam();
  const std::string settings = c.settings(bbs_);
  bbs_.WriteSettings(settings);
  const RunResult result = bbs_.RunAt(kDate);
  EXPECT_EQ(result.exit_code, c.exit_code) << Visible(result.err);
  if (*c.error == '\0') {
    EXPECT_EQ(result.err, "");
  } else if (c.exit_code == 0) {
    // A warning, one short line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << Visible(result.err);
    EXPECT_LT(result.err.size(), 400U);
    EXPECT_NE(result.err.find(c.error), std::string::npos) << Visible(result.err);
  } else {
    ExpectOneErrorLine(result, c.error);
  }
  std::vector<std::string> written = c.written(bbs_);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(bbs_.dir().List("screens"), written);
  if (!written.empty()) {
    EXPECT_EQ(bbs_.dir().Read("screens/" + written.front()).substr(0, 13), "Example Board");
  }
  // The unattended run never writes the settings file.
  EXPECT_EQ(bbs_.dir().Read("bin/velomir.INI"), settings);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A trailing part of a record counts as one when it holds 688 bytes or more; a counted part
// always holds the name and the birth date, which lie in the first 92 bytes.
struct PartialRecord {
  size_t bytes;
  bool listed;
};

void PrintTo(const PartialRecord& c, std::ostream* out) { *out << c.bytes << " bytes"; }

class PartialRecordTest : public BadInput, public ::testing::WithParamInterface<PartialRecord> {};

TEST_P(PartialRecordTest, CountsFromHalfARecord) {
  bbs_.WriteUsers(UsersBornOn(1, 2, "06-12-70") +
                  fixture::UserRecord("PARTIAL", "06-12-70").substr(0, GetParam().bytes));
  const RunResult result = bbs_.RunAt(kDate);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> names = {"USER 1", "USER 2"};
  if (GetParam().listed) names.emplace_back("PARTIAL");
  EXPECT_EQ(Visible(Hello()), Visible(HelloWithBirthdays(names)));
}

INSTANTIATE_TEST_SUITE_P(TrailingBytes, PartialRecordTest,
                         ::testing::Values(PartialRecord{687, false}, PartialRecord{688, true},
                                           PartialRecord{1374, true}),
                         [](const auto& info) { return std::to_string(info.param.bytes); });

TEST_F(BadInput, AnEmptyUserFileMeansNoBirthdays) {
  bbs_.WriteUsers("");
  const RunResult result = bbs_.RunAt(kDate);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Hello(), kHeader + std::string(kNoBirthdays));
}

// Record numbers are not bound to 16 bits: a user file of 40,000 records (55 MB, sparse here, so
// that every record but four is zeros and has no birthday) lists the users past record 32767.
TEST_F(BadInput, UsersPastRecord32767AreListed) {
  constexpr int kRecords = 40000;
  bbs_.WriteUsers("");
  std::filesystem::resize_file(bbs_.UserFilePath(),
                               std::uintmax_t{kRecords} * fixture::kRecordSize);
  std::fstream users(bbs_.UserFilePath(), std::ios::binary | std::ios::in | std::ios::out);
  std::vector<std::string> names;
  for (const int record : {1, 32767, 32768, kRecords}) {
    names.push_back("USER " + std::to_string(record));
    users.seekp(static_cast<std::streamoff>((record - 1) * fixture::kRecordSize));
    users << fixture::UserRecord(names.back(), "06-12-70");
  }
  users.close();
  ASSERT_TRUE(users) << "cannot write " << bbs_.UserFilePath();
  const RunResult result = bbs_.RunAt(kDate);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Visible(Hello()), Visible(HelloWithBirthdays(names)));
}

}  // namespace
}  // namespace velomire::test
