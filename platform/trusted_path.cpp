#include "platform/trusted_path.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

namespace velomire {
namespace {

// As the kernel's own limit on links in one path.
constexpr int kMostLinks = 40;

// The path's names, in order ("" and "." dropped).
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/" + path;
  return std::string(buffer) + "/" + path;
}

std::string GroupName(gid_t group) {
  char buffer[4096];
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(group, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(group);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool IsOneOf(uid_t account, const std::vector<uid_t>& accounts) {
  return std::find(accounts.begin(), accounts.end(), account) != accounts.end();
}

// Read through Chain's accessors, which cppcheck does not follow.
struct WalkedFolder {
  int fd;
  // cppcheck-suppress unusedStructMember
  struct stat data;
  // cppcheck-suppress unusedStructMember
  std::string walked;  // its path
};

// The folders walked so far, each open by a handle that only finds names (O_PATH): the last is
// where the walk stands. A ".." goes back to the folder that led here, as the system's walk does,
// without a name that could have been changed meanwhile.
class Chain {
 public:
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  Chain() = default;
  ~Chain() { Clear(); }

  bool StartAtRoot() {
    Clear();
    return Push(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "");
  }
  // Takes `fd`, a folder named `path`.
  bool Push(int fd, std::string path) {
    struct stat seen {};
    if (fd < 0 || fstat(fd, &seen) != 0) {
      if (fd >= 0) close(fd);
      return false;
    }
    Push(fd, std::move(path), seen);
    return true;
  }
  // Takes `fd`, a folder named `path` that its handle showed as `seen`.
  void Push(int fd, std::string path, const struct stat& seen) {
    folders_.push_back({fd, seen, std::move(path)});
  }
  void Back() {
    if (folders_.size() < 2) return;
    close(folders_.back().fd);
    folders_.pop_back();
  }
  // Gives up the handle of the folder where the walk stands to the caller.
  int TakeLast() {
    const int last = folders_.back().fd;
    folders_.pop_back();
    return last;
  }
  int fd() const { return folders_.back().fd; }
  const struct stat& data() const { return folders_.back().data; }
  const std::string& path() const { return folders_.back().walked; }

 private:
  void Clear() {
    for (const WalkedFolder& folder : folders_) close(folder.fd);
    folders_.clear();
  }
  std::vector<WalkedFolder> folders_;
};

// A link's target, read through the link's own handle: the link that was judged.
bool ReadLink(int link, const struct stat& data, std::string& target) {
  target.assign(static_cast<size_t>(data.st_size) + 1, '\0');
  const ssize_t length = readlinkat(link, "", target.data(), target.size());
  if (length < 0) return false;
  if (static_cast<size_t>(length) >= target.size()) {
    errno = ELOOP;  // the link changed its length: not the one looked at
    return false;
  }
  target.resize(static_cast<size_t>(length));
  return true;
}

// A handle that can list and sync the folder where the run may read it, checked to be the
// folder the walk ended in.
Status OpenFolder(const Chain& chain, const std::string& shown, int& directory) {
  directory = openat(chain.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) directory = fcntl(chain.fd(), F_DUPFD_CLOEXEC, 0);
  struct stat data {};
  if (directory < 0 || fstat(directory, &data) != 0) {
    const int error = errno;
    if (directory >= 0) close(directory);
    directory = -1;
    return Status::FromErrno(shown, error);
  }
  if (data.st_dev != chain.data().st_dev || data.st_ino != chain.data().st_ino) {
    close(directory);
    directory = -1;
    return Status::Error(shown, "its folder was replaced while being looked at");
  }
  return Status();
}

std::string LinkRefusal(const std::string& link, uid_t owner) {
  const std::string maker = AccountName(owner);
  return link + " is a link made by " + maker + "; a run as " + AccountName(geteuid()) +
         " does not follow it: run as " + maker + ", or make the link root's";
}

// The fix a root run proposes: run as the account that owns the ground; where root owns it and
// only its mode lets others in, make it root's alone as well.
std::string GroundRefusal(const PathStep& step, const std::string& because) {
  const uid_t owner = step.holder_owner != 0 ? step.holder_owner : step.owner;
  const std::string account = owner != 0 ? AccountName(owner) : "bbs";
  const std::string settings = "keep the settings with the board's account (velomire --settings ~" +
                               account + "/.config/velomire/velomir.INI /W then runs as " +
                               account + "; in a systemd unit, User=" + account + ")";
  const std::string start =
      "a run as root uses only folders that no other account can change, and " + because + ": ";
  if (owner != 0) return start + settings;
  return start + "make " + FolderOf(step.path) +
         " root's alone (chmod go-w; ntfs-3g and vfat: mount with umask=022), or " + settings;
}

}  // namespace

std::string AccountName(uid_t account) {
  char buffer[4096];
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "user " + std::to_string(account);
}

std::string UntrustedBecause(const PathStep& step, const std::vector<uid_t>& accounts) {
  const std::string folder = FolderOf(step.path);
  if (!IsOneOf(step.holder_owner, accounts)) {
    return folder + " belongs to " + AccountName(step.holder_owner);
  }
  if ((step.holder_mode & (S_IWGRP | S_IWOTH)) == 0) return "";
  if ((step.holder_mode & S_ISVTX) != 0) {
    if (IsOneOf(step.owner, accounts)) return "";
    return step.path + " belongs to " + AccountName(step.owner) + ", in the shared folder " +
           folder;
  }
  if ((step.holder_mode & S_IWOTH) != 0) return "every account can change " + folder;
  return "the group " + GroupName(step.holder_group) + " can change " + folder;
}

StepJudge RunJudge(const std::string& shown, uid_t user) {
  const std::vector<uid_t> trusted{0, user};
  return [shown, user, trusted](const PathStep& step) {
    if (step.link && !IsOneOf(step.owner, trusted)) {
      return Status::Error(shown, LinkRefusal(step.path, step.owner));
    }
    if (user != 0) return Status();
    const std::string because = UntrustedBecause(step, trusted);
    return because.empty() ? Status() : Status::Error(shown, GroundRefusal(step, because));
  };
}

namespace {

// One name of a walk looked at in the folder `folder` (seen as `seen`, walked as `walked`) and
// judged: `entry` its handle (-1 for a last name that does not exist), `data` what it is. On a
// failure nothing is left open.
Status LookAtName(int folder, const struct stat& seen, const std::string& walked,
                  const std::string& name, bool last, const std::string& shown,
                  const StepJudge& judge, PathStep& step, int& entry, struct stat& data) {
  step = PathStep{walked + "/" + name, seen.st_uid, seen.st_gid, seen.st_mode, 0, false};
  entry = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (entry < 0 && (errno != ENOENT || !last)) return Status::FromErrno(shown, errno);
  if (entry >= 0 && fstat(entry, &data) != 0) {
    const int error = errno;
    close(entry);
    entry = -1;
    // On FUSE (ntfs-3g) a last name that another run renames over can vanish between its open
    // and its look, which then goes by the name: it counts as not there, and the file itself is
    // looked at again under the lock.
    if (error != ENOENT || !last) return Status::FromErrno(shown, error);
  }
  if (entry >= 0) {
    step.owner = data.st_uid;
    step.link = S_ISLNK(data.st_mode);
  } else {
    step.owner = geteuid();
  }
  if (Status judged = judge(step); !judged.ok()) {
    if (entry >= 0) close(entry);
    entry = -1;
    return judged;
  }
  return Status();
}

// The walk itself: `chain` left at the folder that holds the last name, `leaf` that name and
// `leaf_data` what its handle showed (st_mode 0 for a name that does not exist); that handle is
// kept in `leaf_fd` where it is given.
Status Walk(const std::string& path, const std::string& shown, const StepJudge& judge, Chain& chain,
            std::string& leaf, struct stat& leaf_data, bool& straight,
            Descriptor* leaf_fd = nullptr) {
  leaf.clear();
  leaf_data = {};
  if (path.empty()) return Status::FromErrno(shown, ENOENT);
  std::deque<std::string> names = Components(Absolute(path));
  if (!chain.StartAtRoot()) return Status::FromErrno(shown, errno);
  int links = 0;
  straight = true;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      // ".." is never a link: it leads to the folder's real parent.
      if (names.empty()) return Status::FromErrno(shown, EISDIR);
      chain.Back();
      straight = false;
      continue;
    }
    PathStep step;
    int entry = -1;
    struct stat data {};
    if (Status looked = LookAtName(chain.fd(), chain.data(), chain.path(), name, names.empty(),
                                   shown, judge, step, entry, data);
        !looked.ok()) {
      return looked;
    }
    if (step.link) {
      std::string target;
      const bool read = ReadLink(entry, data, target) && ++links <= kMostLinks;
      const int error = links > kMostLinks ? ELOOP : errno;
      close(entry);
      if (!read) return Status::FromErrno(shown, error);
      std::deque<std::string> inner = Components(target);
      names.insert(names.begin(), inner.begin(), inner.end());
      if (target.starts_with('/') && !chain.StartAtRoot()) return Status::FromErrno(shown, errno);
      straight = false;
      continue;
    }
    if (names.empty()) {
      if (entry >= 0) {
        if (leaf_fd != nullptr) {
          leaf_fd->Reset(entry);
        } else {
          close(entry);
        }
        leaf_data = data;
      }
      leaf = std::move(name);
      break;
    }
    if (!S_ISDIR(data.st_mode)) {
      close(entry);
      return Status::FromErrno(shown, ENOTDIR);
    }
    chain.Push(entry, step.path, data);
  }
  return leaf.empty() ? Status::FromErrno(shown, EISDIR) : Status();
}

}  // namespace

Status WalkToParent(const std::string& path, const std::string& shown, const StepJudge& judge,
                    int& directory, std::string& leaf, WalkEnd* end, LeafHandle* last) {
  directory = -1;
  Chain chain;
  LeafHandle kept;
  LeafHandle& leaf_handle = last != nullptr ? *last : kept;
  leaf_handle.fd.Reset();
  bool straight = true;
  if (Status walked = Walk(path, shown, judge, chain, leaf, leaf_handle.data, straight,
                           last != nullptr ? &last->fd : nullptr);
      !walked.ok()) {
    return walked;
  }
  if (end != nullptr) *end = WalkEnd{chain.path(), chain.data(), straight};
  return OpenFolder(chain, shown, directory);
}

Status WalkToName(const std::string& path, const std::string& shown, const StepJudge& judge,
                  int& folder, std::string& leaf, struct stat& leaf_data, WalkEnd* end) {
  folder = -1;
  Chain chain;
  bool straight = true;
  if (Status walked = Walk(path, shown, judge, chain, leaf, leaf_data, straight); !walked.ok()) {
    return walked;
  }
  if (end != nullptr) *end = WalkEnd{chain.path(), chain.data(), straight};
  folder = chain.TakeLast();
  return Status();
}

bool SplitLastName(std::string_view path, std::string_view& folder, std::string_view& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  name = path.substr(folder.size());
  return !name.empty() && name != "." && name != "..";
}

Status JudgeNameBeside(int directory, const WalkEnd& end, const std::string& name,
                       const std::string& shown, const StepJudge& judge, bool& link,
                       LeafHandle* last) {
  link = false;
  PathStep step;
  int entry = -1;
  struct stat seen {};
  if (Status looked =
          LookAtName(directory, end.data, end.folder, name, true, shown, judge, step, entry, seen);
      !looked.ok()) {
    return looked;
  }
  link = step.link;
  // A name that is not there leaves its look as it began: all zeros.
  if (last != nullptr && !link) {
    last->fd.Reset(entry);
    last->data = seen;
  } else if (entry >= 0) {
    close(entry);
  }
  return Status();
}

}  // namespace velomire
