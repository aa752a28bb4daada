// What the unattended run tells the sysop, end to end on the real program: the error line names
// where the path came from and where it was looked for and proposes the drive map the account's
// DOSEMU or DOSBox gives; the warnings name mistakes that still write the screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/installed_bbs.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::InstalledBbs;
using test::RunResult;

// A BBS on drive C: as DOSEMU lays it out, C: mapped in the settings as each case asks, and a
// home folder of the case's own.
class RunMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir().Write("dos/TARQUEL/TARQUEL.DAT",
                fixture::BbsConfiguration("Example Board", "Pat", "Doe", "C:\\TARQUEL\\USERS.DAT"));
    dir().Write("dos/TARQUEL/USERS.DAT", "");
    dir().Write("dos/TARQUEL/SCREEN/.keep", "");
    dir().Write("dos/TARQUEL/BLT/.keep", "");
    fs::create_directories(dir().At("home"));
  }

  const test::TempDir& dir() const { return bbs_.dir(); }
  std::string Settings() const { return dir().At("bin/velomir.INI"); }

  // The default paths (all on C:), with `drives` as the [Drives] section's lines.
  void WriteSettings(const std::string& drives, const std::string& files_setup = "") {
    bbs_.WriteSettings(
        "[UserInfo]\r\nFirstRun= 0\r\nDatFile=C:\\TARQUEL\\TARQUEL.DAT\r\n"
        "[Files Setup]\r\nHelloScreen=C:\\TARQUEL\\SCREEN\\HELLO1\r\n"
        "BulletinScreen=C:\\TARQUEL\\BLT\\BDAY\r\n" +
        files_setup + "[Drives]\r\n" + drives);
  }

  RunResult Run(const std::vector<std::string>& arguments = {"/W"}) {
    test::RunOptions options;
    options.date = "1996-06-10";
    options.environment.push_back("HOME=" + dir().At("home"));
    return test::Run(bbs_.program(), arguments, options);
  }

  InstalledBbs bbs_;
};

// Each line holds every part given, in this order.
void ExpectInOrder(const std::string& line, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = line.find(part, at);
    EXPECT_NE(found, std::string::npos) << "\"" << part << "\" missing after " << at << " in\n"
                                        << line;
    if (found != std::string::npos) at = found + part.size();
  }
}

TEST_F(RunMessages, TheErrorLineSaysWhereThePathCameFromAndWhereItLooked) {
  const std::string dos = dir().At("dos");
  const std::string home = dir().At("home");
  const struct {
    const char* label;
    std::string drives;
    void (*arrange)(const test::TempDir& dir);
    std::vector<std::string> said;
  } cases[] = {
      {"a mapped folder that does not exist",
       "C=" + dir().At("nowhere") + "\r\n",
       [](const test::TempDir&) {},
       {"C:\\TARQUEL\\TARQUEL.DAT: ", "(DatFile in " + Settings() + "; ",
        "C: is " + dir().At("nowhere") + ", which does not exist; ",
        "map it with " + bbs_.program() + " --map C=<folder>)"}},
      {"a file missing in the mapped folder",
       "C=" + dos + "\r\n",
       [](const test::TempDir& dir) { fs::remove(dir.At("dos/TARQUEL/TARQUEL.DAT")); },
       {"C:\\TARQUEL\\TARQUEL.DAT: No such file or directory (DatFile in " + Settings() + "; ",
        "looked for " + dos + "/TARQUEL/TARQUEL.DAT"}},
      {"an unmapped drive, DOSEMU's own drive C: there",
       "",
       [](const test::TempDir& dir) { dir.Write("home/.dosemu/drive_c/.keep", ""); },
       {"C:\\TARQUEL\\TARQUEL.DAT: drive C: is not mapped in the [Drives] section (DatFile in " +
            Settings() + "; ",
        "DOSEMU has C: in " + home + "/.dosemu/drive_c: " + bbs_.program() + " --map C=" + home +
            "/.dosemu/drive_c)"}},
      {"DOSBox mounting C: from a folder with a blank",
       "C=~/gone\r\n",
       [](const test::TempDir& dir) {
         dir.Write("home/dos box/c/.keep", "");
         dir.Write("home/.dosbox/dosbox-0.74-3.conf",
                   "[sdl]\nfullscreen=false\n[autoexec]\n# the BBS\nmount C \"~/dos box/c\"\n");
       },
       {"C: is " + home + "/gone, which does not exist; DOSBox (" + home +
        "/.dosbox/dosbox-0.74-3.conf) has C: in " + home + "/dos box/c: " + bbs_.program() +
        " --map 'C=" + home + "/dos box/c')"}},
      {"a user file that is a folder",
       "C=" + dos + "\r\n",
       [](const test::TempDir& dir) {
         fs::remove(dir.At("dos/TARQUEL/USERS.DAT"));
         dir.Write("dos/TARQUEL/USERS.DAT/inside", "");
       },
       {"C:\\TARQUEL\\USERS.DAT: ",
        "(line 20 of C:\\TARQUEL\\TARQUEL.DAT; looked for " + dos + "/TARQUEL/USERS.DAT)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    c.arrange(dir());
    WriteSettings(c.drives);
    const RunResult result = Run();
    test::ExpectOneErrorLine(result, "velomire: ");
    ExpectInOrder(result.err, c.said);
    fs::remove_all(dir().At("home"));
  }
}

// A typed key the program does not know leaves the default in use: the line says so.
TEST_F(RunMessages, ADefaultPathIsNamedAsTheDefault) {
  WriteSettings("C=" + dir().At("dos") + "\r\n");
  std::string settings = dir().Read("bin/velomir.INI");
  settings.replace(settings.find("HelloScreen=C:\\TARQUEL\\SCREEN\\HELLO1"), 11, "HeloScreen");
  settings.replace(settings.find("SCREEN\\HELLO1"), 6, "NOSCREEN");
  bbs_.WriteSettings(settings);
  fs::remove_all(dir().At("dos/TARQUEL/SCREEN"));
  const RunResult result = Run();
  test::ExpectOneErrorLine(result, "c:\\tarquel\\screen\\hello1: the folder " + dir().At("dos") +
                                       "/TARQUEL/screen does not exist (the default HelloScreen, "
                                       "as " +
                                       Settings() + " sets none; looked for " + dir().At("dos") +
                                       "/TARQUEL/screen/hello1)");
  // With no settings file at all.
  fs::remove(Settings());
  ExpectInOrder(Run().err, {"c:\\tarquel\\tarquel.dat: drive C: is not mapped",
                            "(the default DatFile, as there is no " + Settings()});
}

// A section header without its "]" opens no section: the keys after it stay in the section
// before, where they set nothing, so the HELLO screen switched off there is still written. The
// run says so, naming the line.
TEST_F(RunMessages, AHeaderWithoutItsBracketIsNamedByItsLine) {
  bbs_.WriteSettings(
      "[UserInfo]\r\nFirstRun= 0\r\nDatFile=C:\\TARQUEL\\TARQUEL.DAT\r\n"
      "[Files Setup\r\nHello= 0\r\n[Drives]\r\nC=" +
      dir().At("dos") + "\r\n");
  const RunResult result = Run();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ExpectInOrder(result.err,
                {"velomire: warning: line 4 of " + Settings() +
                 ", \"[Files Setup\", opens no section, as it lacks its \"]\": the lines after it "
                 "stay in [UserInfo]\n"});
  EXPECT_TRUE(dir().Exists("dos/TARQUEL/SCREEN/hello1"));
}

// Where two settings hold one path, the line blames the setting whose file failed.
TEST_F(RunMessages, TheLineBlamesTheSettingWhoseFileFailed) {
  const struct {
    const char* hello;
    const char* bulletin;
    std::string said;
  } cases[] = {
      {"C:\\TARQUEL\\SCREEN\\HELLO1", "C:\\TARQUEL\\SCREEN\\HELLO1",
       "velomire: C:\\TARQUEL\\SCREEN\\HELLO1: the same file as C:\\TARQUEL\\SCREEN\\HELLO1 "
       "(BulletinScreen in " +
           Settings()},
      {"C:\\TARQUEL\\TARQUEL.DAT", "C:\\TARQUEL\\BLT\\BDAY",
       "velomire: C:\\TARQUEL\\TARQUEL.DAT: this is the BBS configuration, which is never "
       "replaced (HelloScreen in " +
           Settings()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    bbs_.WriteSettings(
        std::string("[UserInfo]\r\nFirstRun= 0\r\nDatFile=C:\\TARQUEL\\TARQUEL.DAT") +
        "\r\n[Files Setup]\r\nHelloScreen=" + c.hello + "\r\nBulletinScreen=" + c.bulletin +
        "\r\n[Drives]\r\nC=" + dir().At("dos") + "\r\n");
    const RunResult result = Run();
    test::ExpectOneErrorLine(result, c.said);
  }
}

// The proposal names the settings file the run was given, so that it maps that file's drive.
TEST_F(RunMessages, TheProposalKeepsANamedSettingsFile) {
  dir().Write("home/.dosemu/drive_c/.keep", "");
  WriteSettings("");
  fs::rename(Settings(), dir().At("board.INI"));
  const RunResult result = Run({"--settings", dir().At("board.INI"), "/W"});
  ExpectInOrder(result.err,
                {bbs_.program() + " --settings " + dir().At("board.INI") + " --map C="});
}

// Mistakes that still write the screens: one warning line each, exit status 0.
TEST_F(RunMessages, SilentMistakesGiveOneWarningEach) {
  const std::string users = "C:\\TARQUEL\\USERS.DAT";
  const struct {
    const char* label;
    const char* files_setup;
    void (*arrange)(const test::TempDir& dir);
    std::vector<std::string> said;
  } cases[] = {
      {"a user file that does not exist",
       "",
       [](const test::TempDir& dir) { fs::remove(dir.At("dos/TARQUEL/USERS.DAT")); },
       {"velomire: warning: the user file C:\\TARQUEL\\USERS.DAT: No such file or directory "
        "(line 20 of C:\\TARQUEL\\TARQUEL.DAT; looked for ",
        ": the screens say there are no birthdays\n"}},
      {"a BBS configuration of three lines",
       "",
       [](const test::TempDir& dir) {
         dir.Write("dos/TARQUEL/TARQUEL.DAT", "Example Board\r\nPat\r\nDoe\r\n");
       },
       {"velomire: warning: C:\\TARQUEL\\TARQUEL.DAT (DatFile in ", ") has 3 lines",
        "no birthdays\n"}},
      {"a key mistyped",
       "HeloScreen=C:\\TARQUEL\\SCREEN\\HELLO1\r\n",
       [](const test::TempDir&) {},
       {"velomire: warning: HeloScreen in [Files Setup] of ",
        " is not a setting Velomire reads; the nearest is HelloScreen in [Files Setup]\n"}},
      {"a key of the other section",
       "DatFile=C:\\TARQUEL\\TARQUEL.DAT\r\n",
       [](const test::TempDir&) {},
       {"DatFile in [Files Setup] of ", "the nearest is DatFile in [UserInfo]\n"}},
      {"a switch written as a word",
       "Hello=yes\r\n",
       [](const test::TempDir&) {},
       {"velomire: warning: Hello=yes in ",
        " is not a number: it reads as 0, which switches the HELLO screen off (-1 is on, 0 is "
        "off)\n"}},
      {"a number with words after it",
       "Bulletin=1 (on)\r\n",
       [](const test::TempDir&) {},
       {"Bulletin=1 (on) in ", "it reads as 1, which switches the bulletin on"}},
      {"a line without \"=\" in the program's section",
       "Hello 0\r\n",
       [](const test::TempDir&) {},
       {"velomire: warning: line 7 of ",
        "velomir.INI, \"Hello 0\", in [Files Setup] sets nothing: "
        "a setting is written Key=value\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    c.arrange(dir());
    WriteSettings("C=" + dir().At("dos") + "\r\n", c.files_setup);
    const RunResult result = Run();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    ExpectInOrder(result.err, c.said);
    EXPECT_TRUE(dir().Exists("dos/TARQUEL/BLT/BDAY"));
    fs::remove(dir().At("dos/TARQUEL/BLT/BDAY"));
    // The preview warns the same.
    EXPECT_EQ(Run({"--preview"}).err, result.err);
  }
  // A sound installation says nothing.
  SetUp();
  WriteSettings("C=" + dir().At("dos") + "\r\n");
  EXPECT_EQ(Run().err, "");
}

}  // namespace
}  // namespace velomire
