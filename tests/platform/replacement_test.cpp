// The replacement of files on real files: exact bytes, nothing replaced when a step fails (and the
// files already replaced put back), what a replaced file keeps, the targets refused before
// anything is created, the lock, and the clean-up of what a killed run left.
#include "platform/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include "platform/target_file.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Names = std::vector<std::string>;

TEST(ReplacementTest, ReplacesTheTargetWithExactlyTheBytesGiven) {
  TempDir dir;
  const std::string target = dir.Write("screen", std::string(200000, 'o'));
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i % 256);
  ASSERT_TRUE(ReplaceSingleFile(target, "shown", bytes).ok());
  EXPECT_EQ(dir.Read("screen"), bytes);
  ASSERT_TRUE(ReplaceSingleFile(dir.At("new"), "shown", "created").ok());
  EXPECT_EQ(dir.Read("new"), "created");
  EXPECT_EQ(dir.List(), (Names{"new", "screen"}));
}

TEST(ReplacementTest, AMissingDirectoryFailsNamingTheShownPath) {
  TempDir dir;
  const Status status = ReplaceSingleFile(dir.At("missing/screen"), "c:\\missing\\screen", "new");
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.path(), "c:\\missing\\screen");
  EXPECT_TRUE(dir.List().empty());
}

// What is refused before anything is created: nothing changes, and the line names the file.
TEST(ReplacementTest, RefusedTargetsLeaveEveryFileAsItWas) {
  TempDir dir;
  const std::string a = dir.Write("a", "old a");
  const std::string users = dir.Write("bbs/users.dat", "records");
  fs::create_directory(dir.At("directory"));
  fs::create_hard_link(a, dir.At("a-link"));
  fs::resize_file(dir.Write("huge", ""), (16 << 20) + 1);
  struct Case {
    const char* second;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"directory", "Is a directory"},
      {"a", "the same file as a"},
      {"a-link", "the same file as a"},
      {"A", "the same file as a"},
      {"bbs/USERS.DAT", "this is the user file, which is never replaced"},
      {"huge", "larger than 16 MiB, which no file this program writes is"},
#ifndef _WIN32
      {"users-link", "this is the user file, which is never replaced"},
      {"fifo", "not a regular file"},
#endif
  };
#ifndef _WIN32
  fs::create_symlink(users, dir.At("users-link"));
  ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0600), 0);
#endif
  for (const Case& c : cases) {
    const std::vector<FileReplacement> files = {{a, "a", "new"},
                                                {dir.At(c.second), c.second, "new"}};
    const Status status = ReplaceFiles(files, {{users, "the user file"}});
    EXPECT_EQ(status.ToString(), std::string(c.second) + ": " + c.reason);
    EXPECT_EQ(dir.Read("a"), "old a") << c.second;
    EXPECT_EQ(dir.Read("bbs/users.dat"), "records") << c.second;
  }
#ifndef _WIN32  // where names differ in case
  EXPECT_FALSE(dir.Exists("A"));
#endif
}

TEST(ReplacementTest, NamesOfOneFileAreFoundBeforeTheFileExists) {
  TempDir dir;
  EXPECT_TRUE(NameSameFile(dir.At("x"), dir.At("X")));
  EXPECT_TRUE(NameSameFile(dir.At("x"), dir.At("sub/../x")));
  EXPECT_FALSE(NameSameFile(dir.At("x"), dir.At("xc")));
#ifdef _WIN32
  // The system's own case folding, beyond ASCII.
  EXPECT_TRUE(NameSameFile(dir.At("h\xE9llo"), dir.At("H\xC9LLO")));
  EXPECT_TRUE(NameSameFile(dir.At("hello1"), dir.At("hello1.")));
  EXPECT_TRUE(NameSameFile(dir.At("hello1"), dir.At("hello1 ")));
#endif
}

TEST(ReplacementTest, LeftoversOfAKilledRunGoAndNothingElse) {
  TempDir dir;
  const Names kept = {"bday",        "bday.vlm-12345",  "bday.vlm-1234567", "bday.vlm-12345!",
                      ".vlm-abcdef", "bday.VLM-abcdef", "bday.vlm_abcdef",  "users.dat.vlm-AbC123"};
  for (const std::string& name : kept) dir.Write(name, "keep");
  // Of any screen of the directory, also one that is no longer written.
  dir.Write("bday.vlm-abcdef", "left over");
  dir.Write("old.vlm-Z9z9Z9", "left over");
  dir.Write("H\x80LL\xE9.vlm-AbC123", "left over");
  fs::create_directory(dir.At("bday.vlm-dirABC"));
  Names expected = kept;
#ifndef _WIN32
  // Another account's temporary is that account's to remove.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.Write("bday.vlm-0ther5", "theirs").c_str(), 65534, 65534), 0);
    expected.push_back("bday.vlm-0ther5");
  }
#endif
  ASSERT_TRUE(ReplaceFiles({{dir.At("bday"), "bday", "new"}},
                           {{dir.At("users.dat.vlm-AbC123"), "the user file"}})
                  .ok());
  expected.push_back("bday.vlm-dirABC");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.List(), expected);
}

// Transactions over the same files at the same moment (here from threads, each with its own lock
// handle as a second process would have) take turns: each finds the files as the one before left
// them, and its temporary files stay its own.
TEST(ReplacementTest, TransactionsAtTheSameMomentTakeTurns) {
  TempDir dir;
  const std::string a = dir.Write("a", "old");
  const std::string b = dir.Write("b", "old");
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string content(20000, static_cast<char>('A' + t));
      for (int round = 0; round < kRounds; ++round) {
        failures[t] += !ReplaceFiles({{a, "a", content}, {b, "b", content}}).ok();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(dir.Read("a"), dir.Read("b"));
  EXPECT_EQ(dir.List(), (Names{"a", "b"}));
}

#ifdef _WIN32  // the BBS holding a screen open, and the file attributes

// A reader that holds the file open with the given sharing, as the BBS shows a screen.
class Reader {
 public:
  Reader(const std::string& path, DWORD sharing)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Reader() { CloseHandle(handle_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(ReplacementTest, AScreenHeldOpenIsReplacedAsItsReaderAllows) {
  struct Case {
    const char* name;
    DWORD sharing;
    const char* status;  // of replacing "a" and "b" together while "b" is held
  };
  const Case cases[] = {
      {"every kind", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "ok"},
      {"read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, "ok"},
      {"read and delete", FILE_SHARE_READ | FILE_SHARE_DELETE, "ok"},
      {"read", FILE_SHARE_READ, "b: in use by another program"},
      {"none", 0, "b: in use by another program"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string a = dir.Write("a", "old a");
    const std::string b = dir.Write("b", "old b, longer than the new");
    Status status;
    {
      Reader reader(b, c.sharing);
      ASSERT_TRUE(reader.open()) << c.name;
      status = ReplaceFiles({{a, "a", "new a"}, {b, "b", "new b"}});
    }
    EXPECT_EQ(status.ToString(), c.status) << c.name;
    const bool replaced = status.ok();
    EXPECT_EQ(dir.Read("a"), replaced ? "new a" : "old a") << c.name;
    EXPECT_EQ(dir.Read("b"), replaced ? "new b" : "old b, longer than the new") << c.name;
    EXPECT_EQ(dir.List(), (Names{"a", "b"})) << c.name;
  }
}

TEST(ReplacementTest, KeepsHiddenAndRefusesReadOnly) {
  TempDir dir;
  const std::string hidden = dir.Write("hidden", "old");
  ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(ReplaceSingleFile(hidden, "hidden", "new").ok());
  EXPECT_EQ(dir.Read("hidden"), "new");
  EXPECT_EQ(GetFileAttributesA(hidden.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  const std::string read_only = dir.Write("read-only", "old");
  ASSERT_TRUE(SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReplaceSingleFile(read_only, "read-only", "new").ToString(),
            "read-only: the file is read-only");
  EXPECT_EQ(dir.Read("read-only"), "old");
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

#else  // POSIX owners, modes, links, limits and processes

struct stat StatOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info;
}

TEST(ReplacementTest, AFailedWriteReplacesNothing) {
  TempDir dir;
  const std::string a = dir.Write("a", "old a");
  const std::string b = dir.Write("b", "old b");
  const std::string big(5000, 'n');
  const int verdict = test::InChild(
      [&] {
        const Status status = ReplaceFiles({{a, "a", "new a"}, {b, "b", big}});
        return status.ToString() == "b: File too large" ? 0 : 1;
      },
      1000);
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(dir.List(), (Names{"a", "b"}));
  EXPECT_EQ(dir.Read("a"), "old a");
  EXPECT_EQ(dir.Read("b"), "old b");
}

// The second file is rewritten in place (its directory keeps its entries for the user nobody) and
// fails half way: the first, already replaced, is put back, and so is the part written of the
// second.
TEST(ReplacementTest, AStepThatFailsAfterOthersPutsTheOldFilesBack) {
  TempDir dir;
  const std::string a = dir.Write("open/a", "old a");
  const std::string b = dir.Write("closed/b", "old b");
  ASSERT_EQ(chmod(dir.At("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(a.c_str(), 0666), 0);
  ASSERT_EQ(chmod(b.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const int verdict = test::AsNobody(
      [&] {
        const Status status = ReplaceFiles({{a, "a", "new a"}, {b, "b", std::string(5000, 'n')}});
        return status.ToString() == "b: File too large" ? 0 : 1;
      },
      1000);
  if (verdict == test::kNotAsNobody) GTEST_SKIP() << "needs root and the user nobody";
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(dir.List("open"), Names{"a"});
  EXPECT_EQ(dir.List("closed"), Names{"b"});
  EXPECT_EQ(dir.Read("open/a"), "old a");
  EXPECT_EQ(dir.Read("closed/b"), "old b");
}

// The rewrite in place fails, and so does writing the old bytes back (both longer than the
// file-size limit): the line says so.
TEST(ReplacementTest, AnInPlaceRewriteThatCannotBeUndoneIsNamed) {
  TempDir dir;
  const std::string b = dir.Write("closed/b", std::string(3000, 'o'));
  ASSERT_EQ(chmod(b.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const int verdict = test::AsNobody(
      [&] {
        const Status status = ReplaceSingleFile(b, "b", std::string(5000, 'n'));
        return status.ToString() == "b: File too large; b is left cut (File too large)" ? 0 : 1;
      },
      1000);
  if (verdict == test::kNotAsNobody) GTEST_SKIP() << "needs root and the user nobody";
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(dir.List("closed"), Names{"b"});
}

// A rename that fails after the first has replaced its file: the second target is a mount point,
// which no rename may replace. The first gets its old content back.
TEST(ReplacementTest, ARenameThatFailsPutsBackTheFilesReplacedBeforeIt) {
  TempDir dir;
  const std::string a = dir.Write("a", "old a");
  const std::string b = dir.Write("b", "old b");
  if (mount(b.c_str(), b.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  const Status status = ReplaceFiles({{a, "a", "new a"}, {b, "b", "new b"}});
  umount2(b.c_str(), MNT_DETACH);
  EXPECT_EQ(status.ToString(), "b: Device or resource busy");
  EXPECT_EQ(dir.Read("a"), "old a");
  EXPECT_EQ(dir.Read("b"), "old b");
  EXPECT_EQ(dir.List(), (Names{"a", "b"}));
}

std::string Acl(const std::string& path) {
  return test::Run("getfacl", {"--omit-header", "--absolute-names", path}).out;
}

TEST(ReplacementTest, KeepsTheLinksOwnerGroupModeAclAndAttributes) {
  TempDir dir;
  const std::string real = dir.Write("screens/bday", "old");
  fs::create_symlink(real, dir.At("link"));
  fs::create_hard_link(real, dir.At("second-name"));
  const std::string other = dir.Write("other", "old");
  ASSERT_EQ(chmod(other.c_str(), 0640), 0);
  // The BBS's account reads the screen through the ACL; a tool of the sysop marked it.
  ASSERT_EQ(test::Run("setfacl", {"-m", "u:nobody:rw,m::rw", other}).exit_code, 0);
  ASSERT_EQ(setxattr(other.c_str(), "user.velomire.note", "mark", 4, 0), 0);
  const std::string acl = Acl(other);
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  // One thread: getpwnam's shared result is safe here.
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  const bool as_root = geteuid() == 0 && nobody != nullptr;
  if (as_root) {
    ASSERT_EQ(chown(other.c_str(), nobody->pw_uid, 12345), 0);
  }

  std::vector<std::string> notes;
  ASSERT_TRUE(ReplaceFiles({{dir.At("link"), "link", "new"}}, {}, &notes).ok());
  ASSERT_TRUE(ReplaceSingleFile(other, "other", "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir.At("link")));
  EXPECT_EQ(dir.Read("screens/bday"), "new");
  EXPECT_EQ(dir.Read("second-name"), "old");
  EXPECT_EQ(notes,
            Names{"link: replaced under this name only; its 1 other name keeps the old content"});
  EXPECT_EQ(StatOf(other).st_mode & 07777, 0660u);  // the ACL's mask as the group bits
  EXPECT_EQ(Acl(other), acl);
  char mark[8] = {};
  EXPECT_EQ(getxattr(other.c_str(), "user.velomire.note", mark, sizeof mark), 4);
  EXPECT_STREQ(mark, "mark");
  if (as_root) {
    EXPECT_EQ(StatOf(other).st_uid, nobody->pw_uid);
    EXPECT_EQ(StatOf(other).st_gid, 12345u);
  }
  EXPECT_EQ(dir.List(), (Names{"link", "other", "screens", "second-name"}));
}

// A replaced file keeps its owner, group and mode whatever the umask, a set-group-ID folder that
// gives new files its own group, and the file's set-ID bits, which a change of owner clears.
TEST(ReplacementTest, KeepsOwnerGroupAndModeWhateverTheUmaskAndTheFolder) {
  const gid_t own = getegid();
  // Only root may give a file a group it is not in; and the kernel clears the set-ID bits of a
  // file that another account than root writes.
  const bool root = geteuid() == 0;
  const gid_t other = root ? 12345 : own;
  const mode_t set_user = root ? 04000 : 0, set_group = root ? 02000 : 0;
  struct Case {
    mode_t umask;
    bool setgid_folder;  // the folder's group: `other`
    gid_t group;
    mode_t mode;
  };
  const Case cases[] = {
      {022, false, own, 0644},
      {077, false, own, 0644},
      {077, false, own, 0666},
      {022, false, other, 0664},
      {022, true, other, 0640},
      {022, true, own, 0640},
      {022, false, own, set_user | 0744},
      {077, true, other, set_group | 0664},
      {002, false, own, 0600},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir.Write("screens/bday", "old");
    const std::string folder = dir.At("screens");
    if (c.setgid_folder) {
      ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), other), 0);
      ASSERT_EQ(chmod(folder.c_str(), 02755), 0);
    }
    ASSERT_EQ(chown(file.c_str(), static_cast<uid_t>(-1), c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const mode_t before = umask(c.umask);
    const Status replaced = ReplaceSingleFile(file, "bday", "new");
    umask(before);
    const std::string named = "umask " + std::to_string(c.umask) + ", mode " +
                              std::to_string(c.mode) + (c.setgid_folder ? ", set-group-ID" : "");
    ASSERT_TRUE(replaced.ok()) << named << ": " << replaced.ToString();
    EXPECT_EQ(dir.Read("screens/bday"), "new") << named;
    EXPECT_EQ(StatOf(file).st_mode & 07777, c.mode) << named;
    EXPECT_EQ(StatOf(file).st_gid, c.group) << named;
    EXPECT_EQ(StatOf(file).st_uid, geteuid()) << named;
  }
}

// A link to a screen not yet written: the screen is made where the link points.
// Targets beside each other share their folder, but each name is still looked at as a walk
// looks at it: a link among them leads where it points, and a run as root still refuses a name
// that another account owns in a shared folder.
TEST(ReplacementTest, TargetsInOneFolderAreEachLookedAtByTheirOwnName) {
  TempDir dir;
  dir.Write("screens/hello1", "old");
  const std::string elsewhere = dir.Write("elsewhere/hello1c", "old");
  fs::create_symlink(elsewhere, dir.At("screens/hello1c"));
  ASSERT_TRUE(ReplaceFiles({{dir.At("screens/hello1"), "hello1", "new"},
                            {dir.At("screens/hello1c"), "hello1c", "new c"}})
                  .ok());
  EXPECT_TRUE(fs::is_symlink(dir.At("screens/hello1c")));
  EXPECT_EQ(dir.Read("elsewhere/hello1c"), "new c");
  EXPECT_EQ(dir.Read("screens/hello1"), "new");

  // One thread: getpwnam's shared result is safe here.
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const std::string theirs = dir.Write("shared/bday", "theirs");
  dir.Write("shared/hello1", "mine");
  ASSERT_EQ(chmod(dir.At("shared").c_str(), 01777), 0);
  ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const Status refused =
      ReplaceFiles({{dir.At("shared/hello1"), "hello1", "new"}, {theirs, "bday", "new"}});
  EXPECT_EQ(refused.path(), "bday");
  EXPECT_NE(refused.reason().find(theirs + " belongs to nobody, in the shared folder"),
            std::string::npos)
      << refused.ToString();
  EXPECT_EQ(dir.Read("shared/hello1"), "mine");
  EXPECT_EQ(dir.Read("shared/bday"), "theirs");
}

TEST(ReplacementTest, ADanglingLinkGetsItsTargetMade) {
  TempDir dir;
  fs::create_directory(dir.At("screens"));
  fs::create_symlink(dir.At("screens/bday"), dir.At("link"));
  ASSERT_TRUE(ReplaceSingleFile(dir.At("link"), "link", "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir.At("link")));
  EXPECT_EQ(dir.Read("screens/bday"), "new");
  EXPECT_EQ(dir.List("screens"), Names{"bday"});
}

TEST(ReplacementTest, AFileWithoutWriteAccessIsNotReplaced) {
  TempDir dir;
  const std::string read_only = dir.Write("read-only", "old");
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  EXPECT_EQ(ReplaceSingleFile(read_only, "read-only", "new").ToString(),
            "read-only: the file is read-only");
  EXPECT_EQ(dir.Read("read-only"), "old");

  // Someone else's file in a directory everybody may write.
  const std::string theirs = dir.Write("open/theirs", "old");
  ASSERT_EQ(chmod(dir.At("open").c_str(), 0777), 0);
  const int verdict = test::AsNobody([&] {
    return ReplaceSingleFile(theirs, "theirs", "new").ToString() == "theirs: Permission denied" ? 0
                                                                                                : 1;
  });
  if (verdict == test::kNotAsNobody) {
    GTEST_SKIP() << "needs root and the user nobody";
  }
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(dir.Read("open/theirs"), "old");
}

// Root's file, writable by all, in a directory where the user nobody may not rename: one it may
// not write, and one everybody may write that is sticky.
TEST(ReplacementTest, AWritableFileInADirectoryThatIsNotIsRewrittenInPlace) {
  for (const mode_t directory_mode : {0755, 01777}) {
    TempDir dir;
    const std::string mine = dir.Write("screens/mine", "old content, longer than the new");
    ASSERT_EQ(chmod(mine.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.At("screens").c_str(), directory_mode), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const int verdict =
        test::AsNobody([&] { return ReplaceSingleFile(mine, "mine", "new").ok() ? 0 : 1; });
    if (verdict == test::kNotAsNobody) {
      GTEST_SKIP() << "needs root and the user nobody";
    }
    EXPECT_EQ(verdict, 0) << std::oct << directory_mode;
    EXPECT_EQ(dir.Read("screens/mine"), "new");
    EXPECT_EQ(StatOf(mine).st_uid, 0u);
    EXPECT_EQ(dir.List("screens"), Names{"mine"});
  }
}

// The same, with a second hard link: a rewrite in place would change the other name too, so the
// set is refused before anything is written.
TEST(ReplacementTest, AFileWithOtherNamesThatCouldOnlyBeRewrittenInPlaceIsRefused) {
  for (const mode_t directory_mode : {0755, 01777}) {
    TempDir dir;
    const std::string a = dir.Write("open/a", "old a");
    const std::string mine = dir.Write("screens/mine", "old");
    fs::create_hard_link(mine, dir.At("screens/other-name"));
    ASSERT_EQ(chmod(dir.At("open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(a.c_str(), 0666), 0);
    ASSERT_EQ(chmod(mine.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.At("screens").c_str(), directory_mode), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const int verdict = test::AsNobody([&] {
      const Status status = ReplaceFiles({{a, "a", "new a"}, {mine, "mine", "new"}});
      return status.ToString() ==
                     "mine: it has other names, and here it could only be rewritten "
                     "in place, which would change them too"
                 ? 0
                 : 1;
    });
    if (verdict == test::kNotAsNobody) GTEST_SKIP() << "needs root and the user nobody";
    EXPECT_EQ(verdict, 0) << std::oct << directory_mode;
    EXPECT_EQ(dir.Read("open/a"), "old a");
    EXPECT_EQ(dir.Read("screens/mine"), "old");
    EXPECT_EQ(dir.List("open"), Names{"a"});
    EXPECT_EQ(dir.List("screens"), (Names{"mine", "other-name"}));
  }
}

// A colour file on a read-only bind mount: refused before the plain file is touched.
TEST(ReplacementTest, AFileOnAReadOnlyMountIsRefusedBeforeAnyOtherIsReplaced) {
  TempDir dir;
  const std::string plain = dir.Write("hello1", "old plain");
  const std::string colour = dir.Write("hello1c", "old colour");
  if (mount(colour.c_str(), colour.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  const bool read_only =
      mount(nullptr, colour.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  const Status status = ReplaceFiles({{plain, "hello1", "new"}, {colour, "hello1c", "new"}});
  umount2(colour.c_str(), MNT_DETACH);
  ASSERT_TRUE(read_only);
  EXPECT_EQ(status.ToString(), "hello1c: Read-only file system");
  EXPECT_EQ(dir.Read("hello1"), "old plain");
  EXPECT_EQ(dir.List(), (Names{"hello1", "hello1c"}));
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// A target looked at again holds no more descriptors than the first time, and a replacement that
// succeeds or fails leaves none open.
TEST(ReplacementTest, NoDescriptorOutlivesItsUse) {
  TempDir dir;
  const std::string target = dir.Write("screen", "old");
  const size_t before = OpenDescriptors();
  {
    TargetFile file;
    ASSERT_TRUE(file.OpenFolder(target, "screen").ok());
    ASSERT_TRUE(file.OpenFile().ok());
    const size_t looked_at = OpenDescriptors();
    ASSERT_TRUE(file.OpenFolder(target, "screen").ok());
    ASSERT_TRUE(file.OpenFile().ok());
    EXPECT_EQ(OpenDescriptors(), looked_at);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  ASSERT_TRUE(ReplaceSingleFile(target, "screen", "new").ok());
  EXPECT_FALSE(ReplaceSingleFile(dir.At("none/screen"), "screen", "new").ok());
  EXPECT_FALSE(ReplaceFiles({{target, "a", "x"}, {target, "b", "y"}}).ok());
  EXPECT_EQ(OpenDescriptors(), before);
}

// Another process that holds the lock of the screen's folder, as a run holds it, until its pipe
// closes.
class OtherRun {
 public:
  explicit OtherRun(const std::string& folder) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);
      FileId id;
      RunLock lock(std::chrono::milliseconds(0));
      const bool taken = IdOfPath(folder, id) && lock.Take(id, "screen").ok();
      (void)!write(ready[1], taken ? "y" : "n", 1);
      char byte;
      (void)!read(release_[0], &byte, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char byte = 'n';
    held_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~OtherRun() {
    close(release_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(ReplacementTest, ARunWaitsForTheLockThenGivesUpNamingTheOtherRun) {
  TempDir dir;
  const std::string target = dir.Write("screens/screen", "old");
  OtherRun other(dir.At("screens"));
  ASSERT_TRUE(other.held());
  const Status status =
      ReplaceFiles({{target, "screen", "new"}}, {}, nullptr, std::chrono::milliseconds(300));
  EXPECT_EQ(status.ToString(), "screen: another run (process " + std::to_string(other.pid()) +
                                   ") is replacing the files of this folder (waited 300 "
                                   "milliseconds)");
  EXPECT_EQ(dir.Read("screens/screen"), "old");
  EXPECT_EQ(dir.List("screens"), Names{"screen"});
}

// The lock of a folder is a file of the running account's own lock folder, named by the folder's
// device and inode, private and kept; the screens' folder holds nothing but the screens.
TEST(ReplacementTest, TheLockIsKeptInTheAccountsOwnFolder) {
  TempDir dir;
  const std::string target = dir.Write("screens/screen", "old");
  ASSERT_TRUE(ReplaceSingleFile(target, "screen", "new").ok());
  const struct stat folder = StatOf(dir.At("screens"));
  const std::string locks = geteuid() == 0 ? "/run/velomire" : LockFolderPath();
  const struct stat lock_folder = StatOf(locks);
  EXPECT_EQ(lock_folder.st_uid, geteuid());
  EXPECT_EQ(lock_folder.st_mode & 022, 0u) << std::oct << lock_folder.st_mode;
  const std::string lock = locks + "/folder-" + std::to_string(folder.st_dev) + "-" +
                           std::to_string(folder.st_ino) + ".lock";
  EXPECT_TRUE(fs::is_regular_file(lock)) << lock;
  EXPECT_EQ(StatOf(lock).st_mode & 077, 0u);
  EXPECT_EQ(dir.List("screens"), Names{"screen"});
  fs::remove(lock);
}

// A screen of the name the lock file once had is a screen like any other.
TEST(ReplacementTest, AScreenNamedLikeTheOldLockFileIsReplacedAndKept) {
  TempDir dir;
  const std::string target = dir.Write("velomire.vlm-lock", "old");
  ASSERT_TRUE(ReplaceSingleFile(target, "velomire.vlm-lock", "new").ok());
  EXPECT_EQ(dir.Read("velomire.vlm-lock"), "new");
}

// Another account that may read the screens' folder, or write it, locks all it can: the folder
// (flock), a file of its own under the name the lock file once had there, and the screen, which
// it reads (a read lock, as a reader of the BBS may hold). None of them makes the run wait. The
// same for another process of the running account that holds a read lock on the screen.
TEST(ReplacementTest, NoReaderNorOtherAccountCanMakeARunWait) {
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  const bool as_root = geteuid() == 0 && nobody != nullptr;
  TempDir dir;
  const std::string target = dir.Write("screens/screen", "old");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.At("screens").c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    if (as_root && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(99);
    const int directory = open(dir.At("screens").c_str(), O_RDONLY | O_DIRECTORY);
    const int own = open(dir.At("screens/velomire.vlm-lock").c_str(), O_RDWR | O_CREAT, 0666);
    const int screen = open(target.c_str(), O_RDONLY);
    struct flock write_lock {};
    write_lock.l_type = F_WRLCK;
    struct flock read_lock {};
    read_lock.l_type = F_RDLCK;
    const bool locked =
        flock(directory, LOCK_EX) == 0 && fcntl(own, F_OFD_SETLK, &write_lock) == 0 &&
        fcntl(screen, F_OFD_SETLK, &read_lock) == 0 && fcntl(screen, F_SETLK, &read_lock) == 0;
    (void)!write(ready[1], locked ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const Status status =
      ReplaceFiles({{target, "screen", "new"}}, {}, nullptr, std::chrono::milliseconds(300));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(byte, 'y');
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(dir.Read("screens/screen"), "new");
}

// A screen folder of an account without a home, whose lock folder is then in /run/lock.
struct HomelessScreen {
  explicit HomelessScreen(uid_t account) : target(dir.Write("screens/screen", "old")) {
    EXPECT_EQ(chown(dir.At("screens").c_str(), account, account), 0);
    EXPECT_EQ(chown(target.c_str(), account, account), 0);
    EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
  }
  TempDir dir;
  std::string target;
};

// In a child: drops to `account` for good; false where that fails.
bool BecomeAccount(uid_t account) {
  return setgroups(0, nullptr) == 0 && setgid(account) == 0 && setuid(account) == 0;
}

// An account without a home of its own keeps its locks in /run/lock/velomire-<uid>. Where another
// account made that folder first, or it is the account's own but others may write it, its runs
// stop at once, with the reason, not after a wait.
TEST(ReplacementTest, ALockFolderOthersCanChangeFailsTheRunAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as an account without a home";
  // No entry in the password database, so no home: a uid no test uses otherwise.
  constexpr uid_t kHomeless = 48213;
  const std::string squatted = "/run/lock/velomire-" + std::to_string(kHomeless);
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
  };
  const Case cases[] = {
      {"made first by another account (root, as another's would be)", 0, 0755},
      {"the account's own, writable by every account", kHomeless, 0777},
  };
  HomelessScreen screen(kHomeless);
  TempDir& dir = screen.dir;
  const std::string& target = screen.target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(squatted);
    ASSERT_TRUE(fs::create_directory(squatted));
    ASSERT_EQ(chown(squatted.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(squatted.c_str(), c.mode), 0);
    const int verdict = test::InChild([&] {
      if (!BecomeAccount(kHomeless)) return 99;
      // A wait that a test would notice, were it waited out.
      const Status status =
          ReplaceFiles({{target, "screen", "new"}}, {}, nullptr, std::chrono::hours(1));
      return status.ToString() == squatted +
                                      ": another account owns or may change this folder, so it "
                                      "cannot hold the locks of this run's account"
                 ? 0
                 : 1;
    });
    fs::remove_all(squatted);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(dir.Read("screens/screen"), "old");
  }
}

TEST(ReplacementTest, ALockFolderBehindAFolderOthersCanChangeFailsTheRunAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount over /run/lock and change accounts";
  // The homeless account's lock folder lies in /run/lock; each case puts a folder of its own
  // there, in a mount namespace of the run's own.
  constexpr uid_t kHomeless = 48215;
  constexpr uid_t kStranger = 48216;
  constexpr int kNoMount = 98;
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool refused;
  };
  const Case cases[] = {
      {"root's, sticky and writable by every account", 0, 01777, false},
      {"root's, writable by every account, not sticky", 0, 0777, true},
      {"another account's, writable by it alone", kStranger, 0755, true},
  };
  HomelessScreen screen(kHomeless);
  TempDir& dir = screen.dir;
  const std::string& target = screen.target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string way = dir.At(std::string("way-") + std::to_string(&c - cases));
    ASSERT_TRUE(fs::create_directory(way));
    ASSERT_EQ(chown(way.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(way.c_str(), c.mode), 0);
    const int verdict = test::InChild([&] {
      if (unshare(CLONE_NEWNS) != 0 ||
          mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(way.c_str(), "/run/lock", nullptr, MS_BIND, nullptr) != 0) {
        return kNoMount;
      }
      if (!BecomeAccount(kHomeless)) return 99;
      const Status status =
          ReplaceFiles({{target, "screen", "new"}}, {}, nullptr, std::chrono::hours(1));
      const std::string refusal =
          "/run/lock: another account owns or may change this folder, so it cannot hold the "
          "locks of this run's account";
      return (c.refused ? status.ToString() == refusal : status.ok()) ? 0 : 1;
    });
    if (verdict == kNoMount) GTEST_SKIP() << "cannot bind-mount over /run/lock here";
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(dir.Read("screens/screen"), c.refused ? "old" : "new");
    dir.Write("screens/screen", "old");
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace velomire
