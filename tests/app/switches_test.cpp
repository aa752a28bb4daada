// The command line end to end: the real program, installed in a temporary directory, asked for
// its usage and version, given arguments it does not know, pointed at another settings file,
// mapping a drive, and previewing the screens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "demo/bbs_fixture.h"
#include "tests/support/installed_bbs.h"
#include "tests/support/june_1996_week.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::InstalledBbs;
using test::RunOptions;
using test::RunResult;

constexpr int kBadArguments = 5;

// The settings and screens as they were, for the runs that must touch no file.
struct Files {
  std::string settings;
  std::vector<std::string> screens;
  bool operator==(const Files&) const = default;
};

Files Snapshot(const InstalledBbs& bbs) {
  return {bbs.dir().Read("bin/velomir.INI"), bbs.ReadScreens()};
}

class Switches : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& arguments, RunOptions options = {}) {
    options.environment.push_back("HOME=" + bbs_.dir().At("home"));
    return test::Run(bbs_.program(), arguments, options);
  }

  InstalledBbs bbs_;
};

TEST_F(Switches, HelpPrintsTheUsageTheSettingsFileAndTheExitStatuses) {
  for (const char* help : {"--help", "-h", "/?"}) {
    const Files before = Snapshot(bbs_);
    const RunResult result = Run({help});
    EXPECT_EQ(result.exit_code, 0) << help;
    EXPECT_EQ(result.err, "") << help;
    for (const std::string& part :
         {std::string("Usage: velomire"), std::string("--settings FILE"),
          std::string("--map X=DIR"), std::string("--preview"), std::string("/W"),
          "Settings file: " + bbs_.dir().At("bin/velomir.INI") + "\n  (beside the program)",
          std::string("5 a bad command line"), std::string("README")}) {
      EXPECT_NE(result.out.find(part), std::string::npos) << help << " lacks " << part;
    }
    EXPECT_EQ(Snapshot(bbs_), before) << help;
  }
}

TEST_F(Switches, VersionPrintsTheVersion) {
  const RunResult result = Run({"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "velomire 0.1\n");
  EXPECT_EQ(result.err, "");
}

// Each refused command line gives exit status 5 and one line naming the fault, and touches no
// file. Text around "/W" is still ignored, as scheduled tasks written for it may hold some.
TEST_F(Switches, ABadCommandLineGivesOneLineAndItsOwnStatus) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"hello"}, "unknown argument \"hello\""},
      {{"--settings"}, "--settings needs the settings file's path"},
      {{"--map", "C"}, "--map needs a drive letter and a folder"},
      {{"--map", "CD=/x"}, "--map needs a drive letter and a folder"},
      {{"--map"}, "--map needs a drive letter and a folder"},
      {{"--preview", "/W"}, "--map, --preview and /W each run on their own"},
      {{"--map", "C=/x", "--preview"}, "--map, --preview and /W each run on their own"},
  };
  const Files before = Snapshot(bbs_);
  for (const auto& c : cases) {
    const RunResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, kBadArguments) << c.arguments[0];
    EXPECT_EQ(result.out, "") << c.arguments[0];
    EXPECT_TRUE(result.err.starts_with(std::string("velomire: ") + c.said)) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  EXPECT_EQ(Snapshot(bbs_), before);
}

// A second board's settings elsewhere, named with --settings for the unattended run and the
// preview. Its folder's name starts with "w": "/w" inside a switch's value is no "/W".
TEST_F(Switches, SettingsNamesTheFileForEveryRun) {
  const test::TempDir& dir = bbs_.dir();
  dir.Write("screens2/.keep", "");
  std::string second = bbs_.StandardSettings();
  second.replace(second.find("screens/hello1"), 14, "screens2/hello1");
  second.replace(second.find("screens/bday"), 12, "screens2/bday");
  dir.Write("wboard/velomir.INI", second);
  dir.Write("bbs/users.dat", test::June1996WeekUsers());

  RunOptions options;
  options.date = "1996-06-10";
  options.working_directory = dir.path();
  const Files before = Snapshot(bbs_);
  const RunResult preview = Run({"--settings", "wboard/velomir.INI", "--preview"}, options);
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  EXPECT_EQ(dir.List("screens2"), std::vector<std::string>{".keep"});

  const RunResult written = Run({"--settings=" + dir.At("wboard/velomir.INI"), "/W"}, options);
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(dir.Read("screens2/hello1c"), test::kJune1996WeekColour);
  EXPECT_EQ(Snapshot(bbs_), before);

  const RunResult help = Run({"--settings", "wboard/velomir.INI", "--help"}, options);
  EXPECT_NE(help.out.find("Settings file: " + dir.At("wboard/velomir.INI") +
                          "\n  (named with --settings)"),
            std::string::npos)
      << help.out;
}

// A program in a folder its account cannot write (a system install) keeps its settings in
// $XDG_CONFIG_HOME/velomire, whose folder --map makes.
TEST_F(Switches, WithoutAWritableProgramFolderTheSettingsLiveInTheConfigurationFolder) {
  const test::TempDir& dir = bbs_.dir();
  fs::remove(dir.At("bin/velomir.INI"));
  fs::create_directories(dir.At("xdg"));
  for (const char* folder : {"", "bin"}) chmod(dir.At(folder).c_str(), 0755);
  chmod(dir.At("xdg").c_str(), 0777);
  const std::string settings = dir.At("xdg/velomire/velomir.INI");
  const auto as_nobody = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                        bbs_.program()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.environment = {"XDG_CONFIG_HOME=" + dir.At("xdg"), "HOME=/nonexistent"};
    return test::Run("/usr/bin/setpriv", command, options);
  };
  if (test::Run("/usr/bin/setpriv",
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/true"})
          .exit_code != 0) {
    GTEST_SKIP() << "cannot run as nobody here";
  }
  const RunResult help = as_nobody({"--help"});
  EXPECT_NE(help.out.find("Settings file: " + settings + "\n  (the program's folder " +
                          dir.At("bin") + " holds none, and none is made there)"),
            std::string::npos)
      << help.out;
  EXPECT_FALSE(fs::exists(dir.At("xdg/velomire"))) << "--help made the folder";

  const RunResult mapped = as_nobody({"--map", "C=/srv/dos/drive_c"});
  EXPECT_EQ(mapped.exit_code, 0) << mapped.err;
  EXPECT_EQ(test::ReadFile(settings), "[Drives]\r\nC=/srv/dos/drive_c\r\n");
}

// --map adds or replaces the key and keeps every other line byte for byte, a DOS end-of-file
// mark last; "~" is the home folder and a relative folder is the settings file's, wherever the
// run starts (cron starts in the home folder).
TEST_F(Switches, MapSetsTheDriveAndTheRunsFindTheBbsThroughIt) {
  const test::TempDir& dir = bbs_.dir();
  dir.Write("home/dos/TARQUEL/TARQUEL.DAT",
            fixture::BbsConfiguration("Example Board", "Pat", "Doe", "C:\\TARQUEL\\USERS.DAT"));
  dir.Write("home/dos/TARQUEL/USERS.DAT", test::June1996WeekUsers());
  dir.Write("bin/screens/.keep", "");
  const std::string kept =
      "; the board's settings\r\n[UserInfo]\r\nFirstRun= 0\r\nDatFile=C:\\TARQUEL\\TARQUEL.DAT\r\n"
      "[Drives]\r\nc = /old/place\r\nE=/e\r\n\r\n[Files Setup]\r\nHello=-1\r\n"
      "HelloScreen=D:\\hello1\r\nBulletin= 0\r\n";
  dir.Write("bin/velomir.INI", kept + "\x1a");

  RunOptions elsewhere;
  elsewhere.working_directory = dir.At("home");
  elsewhere.date = "1996-06-10";
  const RunResult mapped = Run({"--map", "C=~/dos", "--map", "d=screens"}, elsewhere);
  ASSERT_EQ(mapped.exit_code, 0) << mapped.err;
  EXPECT_EQ(mapped.err, "");
  std::string expected = kept;
  expected.replace(expected.find("c = /old/place"), 14, "C=~/dos");
  expected.replace(expected.find("E=/e\r\n"), 6, "E=/e\r\nD=screens\r\n");
  EXPECT_EQ(test::Visible(dir.Read("bin/velomir.INI")), test::Visible(expected + "\x1a"));

  const RunResult written = Run({"/W"}, elsewhere);
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(dir.Read("bin/screens/hello1c"), test::kJune1996WeekColour);
}

TEST_F(Switches, MapWarnsOfAFolderThatDoesNotExist) {
  const RunResult result = Run({"--map", "C=gone"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "velomire: warning: C: is " + bbs_.dir().At("bin/gone") +
                            ", which is not a folder that exists\n");
}

// A --map that cannot save the settings fails with the status of a run that wrote nothing and one
// line saying why, and leaves the settings file and its folder as they were.
TEST_F(Switches, AMapThatCannotSaveFailsWithItsStatus) {
  const test::TempDir& dir = bbs_.dir();
  dir.Write("folder.INI/.keep", "");
  const std::string settings = dir.At("bin/velomir.INI");
  const struct {
    std::string settings;
    long file_size_limit;
    const char* said;
  } cases[] = {
      {dir.At("gone/velomir.INI"), -1, ": No such file or directory"},
      {dir.At("folder.INI"), -1, ": Is a directory"},
      {settings, static_cast<long>(fs::file_size(settings)), ": File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const Files before = Snapshot(bbs_);
    const std::vector<std::string> bin = dir.List("bin");
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const RunResult result = Run({"--settings", c.settings, "--map", "C=/srv/dos"}, options);
    test::ExpectOneErrorLine(result, c.said);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Snapshot(bbs_), before);
    EXPECT_EQ(dir.List("bin"), bin);
  }
  EXPECT_FALSE(fs::exists(dir.At("gone")));
  EXPECT_EQ(dir.List("folder.INI"), std::vector<std::string>{".keep"});
}

// A word beside "/W" that looks like a switch is refused before anything is read; any other word
// is named as ignored, with the settings file the run used, so that a settings file given without
// --settings cannot pass unseen. "/W" inside a word still counts, and that word is no other.
TEST_F(Switches, WordsBesideWAreRefusedOrNamedAsIgnored) {
  bbs_.WriteUsers(test::June1996WeekUsers());
  bbs_.WriteOldScreens();
  RunOptions options;
  options.date = "1996-06-10";
  const Files before = Snapshot(bbs_);
  for (const auto& [arguments, refused] :
       {std::pair{std::vector<std::string>{"-s", "board2.INI", "/W"}, "-s"},
        std::pair{std::vector<std::string>{"/w", "-"}, "-"}}) {
    const RunResult result = Run(arguments, options);
    EXPECT_EQ(result.exit_code, kBadArguments) << refused;
    EXPECT_EQ(result.err, std::string("velomire: unknown argument \"") + refused +
                              "\" (velomire --help lists the switches)\n");
  }
  EXPECT_EQ(Snapshot(bbs_), before);

  const RunResult ignored = Run({"/W", "board2.INI", "now"}, options);
  EXPECT_EQ(ignored.exit_code, 0) << ignored.err;
  EXPECT_EQ(ignored.err,
            "velomire: warning: \"board2.INI\" \"now\" beside /W are ignored; the "
            "settings file used is " +
                bbs_.dir().At("bin/velomir.INI") + " (another is named with --settings FILE)\n");
  EXPECT_EQ(bbs_.dir().Read("screens/hello1c"), test::kJune1996WeekColour);

  // A run that fails says so too, after its line: the ignored word may be why it failed.
  fs::remove(bbs_.ConfigurationPath());
  const RunResult failed = Run({"/W", "board2.INI"}, options);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.err.starts_with("velomire: " + bbs_.ConfigurationPath() + ": ")) << failed.err;
  EXPECT_TRUE(failed.err.ends_with(
      "\nvelomire: warning: \"board2.INI\" beside /W is ignored; the "
      "settings file used is " +
      bbs_.dir().At("bin/velomir.INI") + " (another is named with --settings FILE)\n"))
      << failed.err;
  bbs_.WriteConfiguration("Example Board");

  const RunResult inside = Run({"c:/work"}, options);
  EXPECT_EQ(inside.exit_code, 0);
  EXPECT_EQ(inside.err, "");
}

// A settings file named with --settings that is not there is an error for the runs that write or
// check, rather than every default: the line names it as given and the folder it was looked in.
TEST_F(Switches, ANamedSettingsFileThatIsMissingFailsTheRun) {
  const test::TempDir& dir = bbs_.dir();
  bbs_.WriteOldScreens();
  fs::create_directories(dir.At("home"));
  RunOptions options;
  options.date = "1996-06-10";
  options.working_directory = dir.At("home");
  const Files before = Snapshot(bbs_);
  for (const auto& [arguments, named, folder] :
       {std::tuple{std::vector<std::string>{"--settings", "board2.INI", "/W"},
                   std::string("board2.INI"), dir.At("home")},
        std::tuple{std::vector<std::string>{"--settings=board2.INI", "--preview"},
                   std::string("board2.INI"), dir.At("home")},
        std::tuple{std::vector<std::string>{"/W", "--settings", dir.At("gone/x.ini")},
                   dir.At("gone/x.ini"), dir.At("gone")}}) {
    const RunResult result = Run(arguments, options);
    test::ExpectOneErrorLine(result, "velomire: " + named +
                                         ": No such file or directory (named with --settings; "
                                         "looked for in " +
                                         folder + ")\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(Snapshot(bbs_), before);
  EXPECT_FALSE(fs::exists(dir.At("home/board2.INI")));
}

// The preview checks what /W checks before it writes: where /W fails, it fails with the same line
// and status, and neither writes a file.
TEST_F(Switches, PreviewFailsWhereTheRunFailsWithTheSameLine) {
  bbs_.WriteUsers(test::June1996WeekUsers());
  bbs_.WriteOldScreens();
  const std::string standard = bbs_.StandardSettings();
  const std::string hello = bbs_.ScreenPaths()[0];
  const std::string bulletin = bbs_.ScreenPaths()[2];
  const struct {
    const char* label;
    std::string from, to;
    std::string said;
  } cases[] = {
      {"a screen folder that does not exist", bulletin, bbs_.dir().At("gone/bday"),
       bbs_.dir().At("gone/bday") + ": the folder " + bbs_.dir().At("gone") + " does not exist"},
      {"an unmapped drive", hello, "D:\\HELLO1", "D:\\HELLO1: drive D: is not mapped"},
      {"a screen that is the BBS configuration", hello, bbs_.ConfigurationPath(),
       bbs_.ConfigurationPath() +
           ": this is the BBS configuration, which is never replaced (HelloScreen in "},
  };
  RunOptions options;
  options.date = "1996-06-10";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string settings = standard;
    settings.replace(settings.find(c.from), c.from.size(), c.to);
    bbs_.WriteSettings(settings);
    const Files before = Snapshot(bbs_);
    const RunResult preview = Run({"--preview"}, options);
    const RunResult written = Run({"/W"}, options);
    test::ExpectOneErrorLine(written, c.said);
    EXPECT_EQ(preview.exit_code, written.exit_code);
    EXPECT_EQ(preview.err, written.err);
    EXPECT_EQ(preview.out, "");
    EXPECT_EQ(Snapshot(bbs_), before);
  }
}

// A caller's name reaches the sysop's terminal as text: only the screens' colour sequences act
// on it, and a name's clipboard write (OSC 52) or bell is shown escaped.
TEST_F(Switches, PreviewShowsTheControlBytesOfANameEscaped) {
  bbs_.WriteUsers(fixture::UserRecord("EVIL\x1b]52;c;aGk=\x07", "06-12-70"));
  RunOptions options;
  options.date = "1996-06-10";
  const RunResult result = Run({"--preview"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.find("\x1b]"), std::string::npos) << test::Visible(result.out);
  EXPECT_EQ(result.out.find('\x07'), std::string::npos);
  const std::string name = "\x1b[1;31mEVIL\\x1B]52;c;aGk=\\x07";
  const size_t first = result.out.find(name);
  ASSERT_NE(first, std::string::npos) << test::Visible(result.out);
  EXPECT_NE(result.out.find(name, first + 1), std::string::npos) << "the bulletin's";
}

// --map writes a folder into the settings file only where the file gives it back as it is: a
// name that is not UTF-8 would become another folder's in a UTF-8 or UTF-16 file.
TEST_F(Switches, MapRefusesAFolderNameTheSettingsFileCannotHold) {
  const std::string utf8 = "\xef\xbb\xbf[UserInfo]\r\nFirstRun= 0\r\n";
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("[UserInfo]\r\nFirstRun= 0\r\n")) utf16 += {c, '\0'};
  const std::string settings = bbs_.dir().At("bin/velomir.INI");
  for (const auto& [text, encoding] : {std::pair{utf8, "UTF-8"}, std::pair{utf16, "UTF-16"}}) {
    bbs_.WriteSettings(text);
    const RunResult refused = Run({"--map", "C=/srv/caf\xe9"});
    EXPECT_EQ(refused.exit_code, 1) << encoding;
    EXPECT_EQ(refused.err, "velomire: " + settings +
                               ": the folder /srv/caf\\xE9 for C: is not UTF-8, and this " +
                               encoding + " file would hold it as another folder's name\n");
    EXPECT_EQ(bbs_.dir().Read("bin/velomir.INI"), text) << encoding;

    const RunResult mapped = Run({"--map", "C=/srv/caf\xc3\xa9"});
    EXPECT_EQ(mapped.exit_code, 0) << encoding << mapped.err;
  }
  EXPECT_NE(bbs_.dir()
                .Read("bin/velomir.INI")
                .find(std::string("C\0=\0/\0s\0r\0v\0/\0c\0a\0f\0\xe9\0", 22)),
            std::string::npos);
  // An 8-bit file holds any byte.
  bbs_.WriteSettings("[UserInfo]\r\nFirstRun= 0\r\n");
  EXPECT_EQ(Run({"--map", "C=/srv/caf\xe9"}).exit_code, 0);
  EXPECT_NE(bbs_.dir().Read("bin/velomir.INI").find("C=/srv/caf\xe9\r\n"), std::string::npos);
}

// The preview shows each enabled screen as a caller's terminal does, with the colour reset the
// files do not end in, and writes no file.
TEST_F(Switches, PreviewPrintsTheEnabledScreensAndWritesNothing) {
  bbs_.WriteUsers(test::June1996WeekUsers());
  bbs_.WriteOldScreens();
  RunOptions options;
  options.date = "1996-06-10";
  const std::string reset = "\x1b[0m";
  const std::vector<std::string> files = bbs_.ScreenPaths();
  const auto would = [&](size_t first) {
    std::string lines;
    for (size_t i = first; i < files.size(); ++i) lines += "/W would replace " + files[i] + "\n";
    return lines;
  };
  for (const auto& [hello, shown] :
       {std::pair{"-1",
                  test::kJune1996WeekColour + reset + test::kJune1996WeekColour + reset + would(0)},
        std::pair{"0", test::kJune1996WeekColour + reset + would(2)}}) {
    std::string settings = bbs_.StandardSettings();
    settings.replace(settings.find("Hello=-1"), 8, std::string("Hello=") + hello);
    bbs_.WriteSettings(settings);
    const Files before = Snapshot(bbs_);
    const RunResult result = Run({"--preview"}, options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test::Visible(result.out), test::Visible(shown)) << "Hello=" << hello;
    EXPECT_EQ(Snapshot(bbs_), before);
  }
  fs::remove(bbs_.ConfigurationPath());
  const RunResult failed = Run({"--preview"}, options);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find(bbs_.ConfigurationPath() + ": No such file or directory"),
            std::string::npos);
}

}  // namespace
}  // namespace velomire
