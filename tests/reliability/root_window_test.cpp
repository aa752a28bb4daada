// The window loader as root, where another account can reach the program's folders: Qt's
// configuration beside the program, and a library swapped while the loader looks at it. What
// another account could change is never loaded: exit 3 and one line saying why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

namespace fs = std::filesystem;

constexpr char kLibrary[] = "lib/velomire/libvelomire_window.so";

class RootWindow : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VELOMIRE_WINDOW_LIBRARY_FILE
    GTEST_SKIP() << "this build has no window library";
#endif
    std::string why;
    if (!FindSecondAccount(other_, why)) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }

  // The program in `prefix`/bin and the window library in `prefix`/lib/velomire, root's.
  void Install(const std::string& prefix) const {
#ifdef VELOMIRE_WINDOW_LIBRARY_FILE
    InstallProgram(dir_, prefix + "/bin/velomire");
    fs::create_directories(fs::path(dir_.At(prefix + "/" + kLibrary)).parent_path());
    fs::copy_file(VELOMIRE_WINDOW_LIBRARY_FILE, dir_.At(prefix + "/" + kLibrary));
#endif
  }

  // The window of the program in `prefix`, on a Qt platform that does not exist, so that a
  // window loaded fails at once rather than showing; the settings in a folder of root's own.
  RunResult StartWindow(const std::string& prefix) const {
    RunOptions options;
    options.environment = {"QT_QPA_PLATFORM=velomire-no-such-platform",
                           "VELOMIRE_PLANTED_MARKER=" + dir_.At("marker")};
    return test::Run(dir_.At(prefix + "/bin/velomire"), {"--settings", settings_.At("velomir.INI")},
                     options);
  }

  TempDir dir_;
  TempDir settings_;
  Account other_;
};

void ExpectNotLoaded(const RunResult& run, const std::string& saying) {
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(run.err.rfind("velomire: cannot load the setup window: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(saying), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The program copied into a folder every account shares, its library in a prefix of root's: Qt
// would read another account's qt.conf there and look for plugins there.
TEST_F(RootWindow, AProgramFolderAnotherAccountCanFillIsNotUsed) {
  struct Case {
    const char* name;
    bool planted_qt_conf;
    std::string saying;
  };
  const Case cases[] = {
      {"their qt.conf beside the program", true,
       dir_.At("prefix/bin/qt.conf") + " belongs to " + kSecondAccount},
      {"no qt.conf yet", false, "another account can put files in " + dir_.At("prefix/bin")},
  };
  Install("prefix");
  ASSERT_EQ(chmod(dir_.At("prefix/bin").c_str(), 01777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string qt_conf = dir_.At("prefix/bin/qt.conf");
    fs::remove(qt_conf);
    if (c.planted_qt_conf) {
      ASSERT_EQ(AsAccount(other_,
                          [&] {
                            WriteFile(qt_conf, "[Paths]\nPrefix=/velomire-no-such-prefix\n");
                            return 0;
                          }),
                0);
    }

    ExpectNotLoaded(StartWindow("prefix"), c.saying);
  }
}

// The prefix is root's, the folder holding it another account's: that account swaps it for a
// copy of its own, whose library is its code, again and again while root starts the window.
TEST_F(RootWindow, ALibrarySwappedInItsPrefixIsNeverLoaded) {
  constexpr int kStarts = 1000;
  fs::create_directories(dir_.At("theirs"));
  Install("theirs/prefix");
#ifdef VELOMIRE_PLANTED_LIBRARY_FILE
  Install("theirs/planted");
  fs::copy_file(VELOMIRE_PLANTED_LIBRARY_FILE, dir_.At("theirs/planted/" + std::string(kLibrary)),
                fs::copy_options::overwrite_existing);
#endif
  for (const char* relative : {"theirs", "theirs/planted"}) {
    ASSERT_EQ(chown(dir_.At(relative).c_str(), other_.uid, other_.gid), 0);
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir_.At("theirs/planted"))) {
    ASSERT_EQ(lchown(entry.path().c_str(), other_.uid, other_.gid), 0);
  }
  const std::string theirs = dir_.At("theirs");
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(other_.gid) != 0 || setuid(other_.uid) != 0) {
      _exit(99);
    }
    const int folder = open(theirs.c_str(), O_PATH | O_DIRECTORY);
    for (;;) renameat2(folder, "prefix", folder, "planted", RENAME_EXCHANGE);
  }

  int loaded_or_other = 0;
  for (int n = 0; n < kStarts; ++n) {
    const RunResult run = StartWindow("theirs/prefix");
    if (run.exit_code != 3) ++loaded_or_other;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);

  EXPECT_EQ(loaded_or_other, 0);
  EXPECT_FALSE(fs::exists(dir_.At("marker"))) << ReadFile(dir_.At("marker"));
}

}  // namespace
}  // namespace velomire::test
