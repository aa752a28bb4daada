// The unattended run killed at each system call of its replacement (strace's fault injection), in
// the two-directory layout (SCREEN and BLT), on the local disk and on an NTFS image through
// ntfs-3g, which has no exchange-rename. After each kill every screen is whole, old or new; a run
// that then fails (its screens too large for the file-size limit) changes none of them; the next
// run that succeeds makes the four one generation and leaves nothing else in the directories.
// A removal that fails leaves nothing that a later run could act on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

namespace fs = std::filesystem;

constexpr char kOldDate[] = "2026-12-14";
constexpr char kNewDate[] = "2026-12-20";
constexpr char kFailingDate[] = "2026-12-27";
// The calls a replacement opens, locks, lists, writes, syncs, renames and removes with.
constexpr char kCalls[] =
    "openat,close,fcntl,getdents64,pwrite64,sync_file_range,ftruncate,fsync,fchown,fchmod,"
    "flistxattr,fgetxattr,fsetxattr,rename,renameat,renameat2,unlink,unlinkat";

struct KillPoint {
  std::string call;
  int nth = 0;  // of that call in the whole run
};

bool HasStrace() { return Run("strace", {"-V"}).exit_code == 0; }

class KillAtEveryCall : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HasStrace()) GTEST_SKIP() << "needs strace (Debian package strace)";
    root_ = bbs_.dir().At("tree");
    fs::create_directories(root_);
    if (std::string(GetParam()) == "Ntfs3g") MountNtfs();
    if (IsSkipped()) return;
    fs::create_directories(root_ + "/SCREEN");
    fs::create_directories(root_ + "/BLT");
    bbs_.WriteSettings("[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + bbs_.ConfigurationPath() +
                       "\r\n[Files Setup]\r\nHello=-1\r\nHelloScreen=" + root_ +
                       "/SCREEN/HELLO1\r\nBulletin=-1\r\nBulletinScreen=" + root_ +
                       "/BLT/BDAY\r\n");
    bbs_.WriteUsers(UsersBornOn(1, 40, "12-21-70"));
  }

  void TearDown() override {
    if (mounted_) (void)test::Run("umount", {root_});
  }

  // With an owner's mode: the default, every file root's and 0777, is ground another account
  // can change, which a run as root does not use.
  void MountNtfs() {
    const std::string why =
        test::MountNtfsImage(bbs_.dir().Write("ntfs.img", ""), root_, {"umask=022"});
    if (!why.empty()) GTEST_SKIP() << why;
    mounted_ = true;
  }

  std::vector<std::string> Paths() const {
    return {root_ + "/SCREEN/HELLO1", root_ + "/SCREEN/HELLO1c", root_ + "/BLT/BDAY",
            root_ + "/BLT/BDAYc"};
  }
  std::vector<std::string> Screens() const {
    std::vector<std::string> contents;
    for (const std::string& path : Paths()) {
      contents.push_back(fs::exists(path) ? ReadFile(path) : "(missing)");
    }
    return contents;
  }
  std::vector<std::string> Names(const std::string& directory) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ + "/" + directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The program under strace, which writes each call it sees to `trace`, with `more` options; at
  // kNewDate, or at the real date where `fake_date` is false.
  RunResult Traced(const std::vector<std::string>& more, const std::string& trace,
                   bool fake_date = true) const {
    std::vector<std::string> arguments = {"-f",  "-qq", "-o",
                                          trace, "-e",  std::string("trace=") + kCalls};
    std::vector<std::string> environment;
    if (fake_date) environment = FakeDateEnvironment(kNewDate);
    // In the sanitizer build: LeakSanitizer cannot work in a traced process.
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
      environment.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
    }
    for (const std::string& entry : environment) arguments.insert(arguments.end(), {"-E", entry});
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.insert(arguments.end(), {bbs_.program(), "/W"});
    return test::Run("strace", arguments);
  }

  // Every call of kCalls from the opening of the user file on (the screens are made from it, then
  // replaced), each as the nth of its kind.
  std::vector<KillPoint> KillPoints() const {
    const std::string trace = bbs_.dir().At("trace");
    EXPECT_EQ(Traced({}, trace).exit_code, 0);
    std::istringstream lines(ReadFile(trace));
    std::map<std::string, int> seen;
    std::vector<KillPoint> points;
    bool replacing = false;
    // Opened by its name in its folder, from the walk's first look at it on.
    const std::string user_file = '"' + fs::path(bbs_.UserFilePath()).filename().string() + '"';
    for (std::string line; std::getline(lines, line);) {
      // "<pid> <call>(<arguments>) = <result>", the pid padded with blanks.
      const size_t call = line.find_first_not_of(' ', line.find(' '));
      const size_t paren = line.find('(', call);
      if (call == std::string::npos || paren == std::string::npos) continue;
      const std::string name = line.substr(call, paren - call);
      const int nth = ++seen[name];
      replacing = replacing || line.find(user_file) != std::string::npos;
      if (replacing) points.push_back({name, nth});
    }
    return points;
  }

  // The process strace saw killed: libfaketime's shared memory of it goes too.
  void RemoveLeftoversOfKilled(const std::string& trace) const {
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("+++ killed by") != std::string::npos) {
        RemoveFaketimeLeftovers(std::stoi(line));
      }
    }
  }

  InstalledBbs bbs_;
  std::string root_;
  bool mounted_ = false;
};

TEST_P(KillAtEveryCall, EveryScreenStaysWholeAndTheNextRunMakesOneGeneration) {
  ASSERT_EQ(bbs_.RunAt(kNewDate).exit_code, 0);
  const std::vector<std::string> fresh = Screens();
  const RunResult first = bbs_.RunAt(kOldDate);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> old = Screens();
  ASSERT_NE(old, fresh);
  const std::vector<KillPoint> points = KillPoints();
  ASSERT_GT(points.size(), 20u);
  ASSERT_EQ(bbs_.RunAt(kOldDate).exit_code, 0);

  const std::string trace = bbs_.dir().At("killed-trace");
  for (const KillPoint& point : points) {
    const std::string where = point.call + " #" + std::to_string(point.nth);
    Traced({"-e", "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.nth)},
           trace);
    RemoveLeftoversOfKilled(trace);
    const std::vector<std::string> after = Screens();
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_TRUE(after[i] == old[i] || after[i] == fresh[i])
          << "killed at " << where << ": " << Paths()[i] << " holds " << Visible(after[i]);
    }

    const RunResult failed = bbs_.RunUnattended({kFailingDate, "", {}, 16});
    EXPECT_EQ(failed.exit_code, kFailedRunStatus) << where << ": " << failed.err;
    EXPECT_EQ(Screens(), after) << "a failing run after the kill at " << where;

    const RunResult succeeded = bbs_.RunAt(kOldDate);
    EXPECT_EQ(succeeded.exit_code, 0) << where << ": " << succeeded.err;
    EXPECT_EQ(Screens(), old) << "after the kill at " << where;
    EXPECT_EQ(Names("SCREEN"), (std::vector<std::string>{"HELLO1", "HELLO1c"})) << where;
    EXPECT_EQ(Names("BLT"), (std::vector<std::string>{"BDAY", "BDAYc"})) << where;
    if (HasFailure()) break;
  }
}

// Every removal of the run fails (the leftover of a killed run): the run still
// replaces the screens and names the leftover it could not remove; a failing run after it, and
// a succeeding one, find the screens whole.
TEST_P(KillAtEveryCall, ARemovalThatFailsIsReportedAndHarmless) {
  ASSERT_EQ(bbs_.RunAt(kOldDate).exit_code, 0);
  const std::vector<std::string> old = Screens();
  WriteFile(root_ + "/BLT/BDAY.vlm-Left0v", "half a screen");
  // At the real date: libfaketime's own clean-up at the end of the run would fail too.
  const RunResult traced =
      Traced({"-e", "inject=unlink,unlinkat:error=EIO"}, bbs_.dir().At("trace"), false);
  EXPECT_EQ(traced.exit_code, 0);
  EXPECT_EQ(traced.err, "velomire: warning: " + root_ +
                            "/BLT/BDAY: could not remove the leftover " +
                            "BDAY.vlm-Left0v beside it\n");
  const std::vector<std::string> fresh = Screens();
  EXPECT_NE(fresh, old);

  EXPECT_EQ(bbs_.RunUnattended({kFailingDate, "", {}, 16}).exit_code, kFailedRunStatus);
  EXPECT_EQ(Screens(), fresh);
  EXPECT_EQ(bbs_.RunAt(kOldDate).exit_code, 0);
  EXPECT_EQ(Screens(), old);
  EXPECT_EQ(Names("BLT"), (std::vector<std::string>{"BDAY", "BDAYc"}));
}

// The path strace -y shows for the descriptor of a call's first argument ("fsync(5</a/b>) = 0").
std::string FirstPath(const std::string& line) {
  const size_t open = line.find('<');
  const size_t close = line.find('>', open);
  return open == std::string::npos || close == std::string::npos
             ? ""
             : line.substr(open + 1, close - open - 1);
}

// The first and second quoted names of a call ("renameat(4</a>, \"x.vlm-1\", 4</a>, \"x\")").
std::pair<std::string, std::string> QuotedNames(const std::string& line) {
  std::vector<std::string> names;
  for (size_t start = line.find('"'); start != std::string::npos && names.size() < 2;) {
    const size_t end = line.find('"', start + 1);
    names.push_back(line.substr(start + 1, end - start - 1));
    start = line.find('"', end + 1);
  }
  names.resize(2);
  return {names[0], names[1]};
}

bool IsCall(const std::string& line, const std::string& call) {
  return line.find(" " + call + "(") != std::string::npos;
}

// In a trace of a run that succeeds: each folder is opened once, for both its screens; each
// temporary is synced before it is renamed over its screen, and each folder is synced once,
// after its renames.
TEST_P(KillAtEveryCall, EachTemporaryIsSyncedBeforeItsRenameAndEachFolderOnce) {
  ASSERT_EQ(bbs_.RunAt(kOldDate).exit_code, 0);
  const std::string trace = bbs_.dir().At("trace");
  ASSERT_EQ(Traced({"-y"}, trace).exit_code, 0);
  std::istringstream lines(ReadFile(trace));
  std::vector<std::string> synced;
  std::map<std::string, int> folder_syncs;
  std::map<std::string, bool> renamed_since_sync;
  std::map<std::string, int> folder_opens;
  int renames = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string path = FirstPath(line);
    if (IsCall(line, "openat") && path == root_ && line.find(") = -1 ") == std::string::npos) {
      ++folder_opens[QuotedNames(line).first];
    }
    if (!line.ends_with(" = 0")) continue;
    if (IsCall(line, "fsync")) {
      synced.push_back(path);
      if (renamed_since_sync.count(path) != 0) {
        ++folder_syncs[path];
        renamed_since_sync[path] = false;
      }
    }
    if (IsCall(line, "renameat") || IsCall(line, "renameat2") || IsCall(line, "rename")) {
      const std::string temporary = QuotedNames(line).first;
      ++renames;
      EXPECT_NE(std::find(synced.begin(), synced.end(), path + "/" + temporary), synced.end())
          << "renamed before it was synced: " << line;
      renamed_since_sync[path] = true;
      folder_syncs.try_emplace(path, 0);
    }
  }
  EXPECT_EQ(renames, 4);
  EXPECT_EQ(folder_opens, (std::map<std::string, int>{{"BLT", 1}, {"SCREEN", 1}}));
  EXPECT_EQ(folder_syncs,
            (std::map<std::string, int>{{root_ + "/BLT", 1}, {root_ + "/SCREEN", 1}}));
  for (const auto& [folder, pending] : renamed_since_sync) {
    EXPECT_FALSE(pending) << folder << " not synced after its last rename";
  }
}

// Faults of the real program after its temporaries are written: the folder's sync fails; the
// third rename fails and so does the second put-back, newest first; the ACL cannot be given to a
// temporary. Each ends in exit 1 with the screens as the line says.
TEST_P(KillAtEveryCall, AFaultAfterTheWritesLeavesTheScreensAsTheLineSays) {
  ASSERT_EQ(bbs_.RunAt(kNewDate).exit_code, 0);
  const std::vector<std::string> fresh = Screens();
  ASSERT_EQ(bbs_.RunAt(kOldDate).exit_code, 0);
  const std::vector<std::string> old = Screens();
  // The first sync of a folder, counted among the run's fsync calls.
  const std::string trace = bbs_.dir().At("trace");
  ASSERT_EQ(Traced({"-y", "-e", "trace=fsync"}, trace).exit_code, 0);
  std::istringstream lines(ReadFile(trace));
  int folder_sync = 0;
  for (std::string line; std::getline(lines, line) && folder_sync <= 0;) {
    folder_sync = folder_sync - 1;
    if (FirstPath(line) == root_ + "/SCREEN") folder_sync = -folder_sync;
  }
  ASSERT_GT(folder_sync, 0);
  const std::string hello = root_ + "/SCREEN/HELLO1", bulletin = root_ + "/BLT/BDAY";
  struct Case {
    std::string name;
    std::string inject;
    std::string line;
    std::vector<bool> replaced;
  };
  std::vector<Case> cases = {
      {"the folder's sync",
       "fsync:error=EIO:when=" + std::to_string(folder_sync),
       hello + ": Input/output error",
       {false, false, false, false}},
      {"the third rename and the second put-back",
       "renameat:error=EIO:when=3+2",
       bulletin + ": Input/output error; " + hello + " keeps its new content (Input/output error)",
       {true, false, false, false}},
  };
  if (std::string(GetParam()) == "Disk") {
    ASSERT_EQ(test::Run("setfacl", {"-m", "u:65534:rw", hello}).exit_code, 0);
    cases.push_back({"the ACL",
                     "fsetxattr:error=EOPNOTSUPP",
                     hello + ": Operation not supported",
                     {false, false, false, false}});
  }
  for (const Case& c : cases) {
    ASSERT_EQ(bbs_.RunAt(kOldDate).exit_code, 0) << c.name;
    const RunResult failed = Traced({"-e", "inject=" + c.inject}, trace);
    EXPECT_EQ(failed.exit_code, kFailedRunStatus) << c.name;
    EXPECT_TRUE(failed.err.starts_with("velomire: " + c.line + " ("))
        << c.name << ": " << failed.err;
    const std::vector<std::string> after = Screens();
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i], c.replaced[i] ? fresh[i] : old[i]) << c.name << ": " << Paths()[i];
    }
    EXPECT_EQ(Names("SCREEN"), (std::vector<std::string>{"HELLO1", "HELLO1c"})) << c.name;
    EXPECT_EQ(Names("BLT"), (std::vector<std::string>{"BDAY", "BDAYc"})) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KillAtEveryCall, ::testing::Values("Disk", "Ntfs3g"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace velomire::test
