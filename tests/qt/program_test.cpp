// The real program and its window library: "/W" never maps Qt, the window library is found
// beside the program or where an install puts it, and a program without it or without a display
// says why in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "tests/qt/window_test_support.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

test::RunOptions WithEnvironment(std::string entry) {
  test::RunOptions options;
  options.environment = {std::move(entry)};
  return options;
}

// A platform that does not exist stops Qt at once, which shows that the window library ran.
test::RunOptions WithNoSuchQtPlatform() {
  return WithEnvironment("QT_QPA_PLATFORM=velomire-no-such-platform");
}

constexpr char kNoDisplayLine[] =
    "velomire: the setup window needs a display; /W writes the screens without one\n";

test::RunOptions AtDate(std::string date) {
  test::RunOptions options;
  options.date = std::move(date);
  return options;
}

void InstallWindowLibrary(const TempDir& dir) {
  const std::filesystem::path library(VELOMIRE_WINDOW_LIBRARY_FILE);
  std::filesystem::copy_file(library, dir.At(library.filename().string()));
}

// Both screens off, so that "/W" reads the BBS files and writes nothing.
void WriteQuietSettings(const TempDir& dir) {
  dir.Write("velomir.INI", "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dir.At("none.dat") +
                               "\r\n[Files Setup]\r\nHello= 0\r\nBulletin=0\r\n");
}

TEST(ProgramTest, UnattendedRunMapsNoQtLibrary) {
  TempDir dir;
  const std::string program = test::InstallProgram(dir);
  InstallWindowLibrary(dir);
  WriteQuietSettings(dir);

  const test::RunResult run = test::Run(program, {"/W"}, WithEnvironment("LD_DEBUG=libs"));

  EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "the loader's trace is missing";
  EXPECT_EQ(run.err.find("Qt6"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("velomire_window"), std::string::npos) << run.err;
}

TEST(ProgramTest, WithoutItsWindowLibraryTheProgramSaysWhatToInstallInOneLine) {
  TempDir dir;
  const std::string program = test::InstallProgram(dir, "bin/velomire");

  // With a display (offscreen) and without one, as on a server: the missing package is named.
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "with a display" : "without a display");
    test::RunOptions options;
    if (!display) options.environment = {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
    const test::RunResult run = test::Run(program, {}, options);

    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err.rfind("velomire: the setup window is not installed (neither ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(dir.At("bin/libvelomire_window.so")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(dir.At("lib/velomire/libvelomire_window.so")), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("install the package velomire-window"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_FALSE(dir.Exists("bin/velomir.INI"));
}

// The window library is there but what it needs is not, as where it was copied without Qt.
TEST(ProgramTest, AWindowLibraryThatCannotLoadNamesWhatItNeeds) {
  TempDir dir;
  const std::string program = test::InstallProgram(dir);
  std::filesystem::copy_file(VELOMIRE_WINDOW_NEEDING_A_LIBRARY_FILE,
                             dir.At("libvelomire_window.so"));

  const test::RunResult run = test::Run(program, {});

  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(
      run.err.rfind("velomire: cannot load the setup window: libvelomire_needed_library.so: ", 0),
      0u)
      << run.err;
  EXPECT_NE(run.err.find("install the package libqt6widgets6"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A window library that another account can change is not run: a program copied into a directory
// that every account may write to (as /tmp) would otherwise run what another put there.
TEST(ProgramTest, AWindowLibraryOtherAccountsCanChangeIsNotLoaded) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* library;
    const char* changeable;  // made writable by all; none: the prefix itself
  };
  const Case cases[] = {
      {"a prefix every account may write to", "lib/velomire/libvelomire_window.so", nullptr},
      {"a library every account may write to", "bin/libvelomire_window.so",
       "bin/libvelomire_window.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string program = test::InstallProgram(dir, "bin/velomire");
    fs::create_directories(fs::path(dir.At(c.library)).parent_path());
    fs::copy_file(VELOMIRE_WINDOW_LIBRARY_FILE, dir.At(c.library));
    const fs::path changeable = c.changeable == nullptr ? dir.path() : dir.At(c.changeable);
    fs::permissions(changeable, fs::perms::others_write, fs::perm_options::add);

    const test::RunResult run = test::Run(program, {}, WithNoSuchQtPlatform());

    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "velomire: cannot load the setup window: " + dir.At(c.library) +
                           ": another account can change " + changeable.string() + "\n");
  }
}

TEST(ProgramTest, TheWindowLibraryIsLoadedFromBesideTheProgram) {
  TempDir dir;
  const std::string program = test::InstallProgram(dir);
  InstallWindowLibrary(dir);

  const test::RunResult run = test::Run(program, {}, WithNoSuchQtPlatform());

  EXPECT_EQ(run.exit_code, 4) << run.err;
  EXPECT_EQ(run.err, kNoDisplayLine);
}

TEST(ProgramTest, WithoutADisplayTheWindowSaysSoInOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    int most_lines;
  };
  const Case cases[] = {
      {"no display at all", {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}, 1},
      {"an X display that cannot be reached",
       {"QT_QPA_PLATFORM=xcb", "DISPLAY=:97", "WAYLAND_DISPLAY="},
       1},
      {"a Wayland display that cannot be reached",
       {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=velomire-no-such-socket"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string program = test::InstallProgram(dir);
    InstallWindowLibrary(dir);
    test::RunOptions options;
    options.environment = c.environment;

    const test::RunResult run = test::Run(program, {}, options);

    EXPECT_EQ(run.exit_code, 4) << run.err;
    // Qt's own messages are held back; the Wayland client library writes its complaint itself.
    const std::string_view line = kNoDisplayLine;
    EXPECT_TRUE(run.err.ends_with(line)) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), c.most_lines) << run.err;
    EXPECT_FALSE(dir.Exists("velomir.INI"));
  }
}

// The window library in lib/velomire/ as installed, the settings file beside the program in bin/,
// and a desktop entry naming the program where it was installed.
TEST(ProgramTest, AnInstalledCopyRunsFromItsPrefix) {
  test::BbsTree tree;
  tree.WriteSettings({});
  const std::string prefix = tree.dir().At("prefix");
  const test::RunResult install =
      test::Run(VELOMIRE_CMAKE_COMMAND, {"--install", VELOMIRE_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  for (const char* file :
       {"bin/velomire", "lib/velomire/libvelomire_window.so", "share/man/man1/velomire.1",
        "share/icons/hicolor/32x32/apps/velomire.png",
        "share/icons/hicolor/scalable/apps/velomire.svg", "lib/systemd/system/velomire@.service",
        "share/doc/velomire/docs/usage.md"}) {
    EXPECT_TRUE(tree.dir().Exists(std::string("prefix/") + file)) << file;
  }
  EXPECT_NE(tree.dir()
                .Read("prefix/share/applications/velomire.desktop")
                .find("Exec=\"" + prefix + "/bin/velomire\""),
            std::string::npos);
  std::filesystem::rename(tree.settings_path(), prefix + "/bin/velomir.INI");

  const std::string program = prefix + "/bin/velomire";
  const test::RunResult unattended = test::Run(program, {"/W"}, AtDate("2024-06-10"));
  EXPECT_EQ(unattended.exit_code, 0) << unattended.err;
  EXPECT_NE(test::ReadFile(tree.hello_screen()).find("USER ONE"), std::string::npos);

  const test::RunResult window = test::Run(program, {}, WithNoSuchQtPlatform());
  EXPECT_EQ(window.err, kNoDisplayLine) << "the installed window library ran";
}

// DESTDIR stages every file, the ones written at install time included, and the files name the
// prefix, not the staging folder.
TEST(ProgramTest, AStagedInstallWritesOnlyIntoItsStagingFolder) {
  TempDir dir;
  const std::string prefix = dir.At("usr");
  test::RunOptions staged;
  staged.environment = {"DESTDIR=" + dir.At("stage")};
  const test::RunResult install = test::Run(
      VELOMIRE_CMAKE_COMMAND, {"--install", VELOMIRE_BUILD_DIR, "--prefix", prefix}, staged);
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

  EXPECT_FALSE(dir.Exists("usr"));
  const std::string stage = "stage" + prefix;
  EXPECT_TRUE(dir.Exists(stage + "/bin/velomire"));
  EXPECT_NE(dir.Read(stage + "/share/applications/velomire.desktop")
                .find("Exec=\"" + prefix + "/bin/velomire\""),
            std::string::npos);
  EXPECT_NE(dir.Read(stage + "/lib/systemd/system/velomire@.service")
                .find("ExecStart=" + prefix + "/bin/velomire /W"),
            std::string::npos);
}

}  // namespace
}  // namespace velomire
