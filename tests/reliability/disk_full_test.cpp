// The unattended run when its screens do not fit: on a small file system that fills up, and
// under a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails instead of
// the process). Each time the run must fail with one line on standard error naming the file and
// the reason, and replace nothing: the old screens stay, and no temporary file is left.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace velomire::test {
namespace {

constexpr char kDate[] = "1996-06-10";
constexpr long kPage = 4096;

long Pages(size_t bytes) { return (static_cast<long>(bytes) + kPage - 1) / kPage; }

// A tmpfs mounted over a directory for the life of the object.
class SmallFileSystem {
 public:
  // Returns false, with the reason in `why`, when this process may not mount.
  bool Mount(const std::string& directory, const std::string& options, std::string& why) {
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = std::strerror(errno);
      return false;
    }
    directory_ = directory;
    return true;
  }
  ~SmallFileSystem() {
    if (!directory_.empty()) umount2(directory_.c_str(), MNT_DETACH);
  }

 private:
  std::string directory_;
};

class FullScreens : public ::testing::Test {
 protected:
  // The screens of `users` birthdays, written once on the ordinary disk to learn their sizes;
  // then old screens in their place.
  void PrepareUsers(int users) {
    bbs_.WriteUsers(UsersBornOn(1, users, "06-12-70"));
    const RunResult result = bbs_.RunAt(kDate);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    complete_ = bbs_.ReadScreens();
  }

  // Mounts a tmpfs of `options` over the screens' directory: empty when done, else why not.
  // The test skips itself on that reason, from its own body, so that nothing runs after it.
  std::string MountScreens(const std::string& options) {
    std::string why;
    if (screens_fs_.Mount(bbs_.ScreenDirectory(), options, why)) return {};
    return "cannot mount a tmpfs here (mounting needs root): " + why;
  }

  void ExpectNothingReplaced(const RunResult& result, const std::string& file,
                             const char* reason) const {
    ExpectOneErrorLine(result, bbs_.dir().At(file) + ": " + reason);
    const std::vector<std::string> paths = bbs_.ScreenPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(bbs_.ReadScreens()[i], "old " + paths[i] + "\r\n") << paths[i];
    }
    EXPECT_EQ(bbs_.dir().List("screens"),
              (std::vector<std::string>{"bday", "bdayc", "hello1", "hello1c"}));
  }

  InstalledBbs bbs_;
  SmallFileSystem screens_fs_;  // unmounted before bbs_ removes its directory
  std::vector<std::string> complete_;
};

TEST_F(FullScreens, AScreenLargerThanTheDiskReplacesNothing) {
  // About 90 KB for each plain file, on 64 KB.
  PrepareUsers(3000);
  if (const std::string why = MountScreens("size=64k"); !why.empty()) GTEST_SKIP() << why;
  bbs_.WriteOldScreens();
  ExpectNothingReplaced(bbs_.RunAt(kDate), "screens/hello1", "No space left on device");
}

TEST_F(FullScreens, ADiskThatFillsInTheLastScreenReplacesNothing) {
  PrepareUsers(500);
  ASSERT_GT(complete_[2].size(), static_cast<size_t>(kPage));
  // Room for the four old screens and the whole new HELLO screen, not for the bulletin as well.
  const long pages = 4 + Pages(complete_[0].size()) + Pages(complete_[1].size()) + 1;
  if (const std::string why = MountScreens("size=" + std::to_string(pages * kPage)); !why.empty())
    GTEST_SKIP() << why;
  bbs_.WriteOldScreens();
  ExpectNothingReplaced(bbs_.RunAt(kDate), "screens/bday", "No space left on device");
}

TEST_F(FullScreens, NoFileLeftToCreateReplacesNothing) {
  PrepareUsers(3);
  // The directory, the four old screens and one file more.
  if (const std::string why = MountScreens("size=1m,nr_inodes=6"); !why.empty())
    GTEST_SKIP() << why;
  bbs_.WriteOldScreens();
  const std::string filler = bbs_.dir().Write("screens/filler", "");
  const RunResult result = bbs_.RunAt(kDate);
  std::remove(filler.c_str());
  ExpectNothingReplaced(result, "screens/hello1", "No space left on device");
}

// The limit is per file: it can stop a file in the middle of its writes, or let the plain files
// through whole and stop the first colour file, which is larger.
struct LimitCase {
  const char* name;
  int users;
  long (*limit)(const std::vector<std::string>& complete);
  const char* failing_file;
};

void PrintTo(const LimitCase& limit, std::ostream* out) { *out << limit.name; }

class FileSizeLimit : public FullScreens, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimit, ReplacesNothing) {
  PrepareUsers(GetParam().users);
  const long limit = GetParam().limit(complete_);
  bbs_.WriteOldScreens();
  ExpectNothingReplaced(bbs_.RunAt(kDate, limit), GetParam().failing_file, "File too large");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        // Past the first 64 KB block of the plain HELLO file, short of its end (about 150 KB).
        LimitCase{"InTheMiddleOfTheFirstFile", 5000,
                  [](const std::vector<std::string>&) { return 100000L; }, "screens/hello1"},
        LimitCase{"ExactlyThePlainFiles", 5000,
                  [](const std::vector<std::string>& complete) {
                    return static_cast<long>(complete[0].size());
                  },
                  "screens/hello1c"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velomire::test
