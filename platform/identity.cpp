#include "platform/identity.h"

#ifdef __linux__
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/descriptor.h"
#include "platform/trusted_path.h"
#endif

namespace velomire {

#ifdef __linux__
namespace {

// What the walk to the settings file saw, and whose the file (or its folder) is.
struct SettingsGround {
  std::vector<PathStep> steps;
  Descriptor folder;  // the walk's handle on the folder that holds the file
  std::string leaf;
  struct stat data {};  // the file as its handle showed it
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  bool exists = false;
};

Status LookAtSettings(const std::string& path, SettingsGround& ground) {
  const StepJudge record = [&ground](const PathStep& step) {
    ground.steps.push_back(step);
    return Status();
  };
  int folder = -1;
  Status walked = WalkToName(path, path, record, folder, ground.leaf, ground.data);
  ground.folder.Reset(folder);
  if (!walked.ok()) return walked;
  ground.exists = ground.data.st_mode != 0;
  struct stat data = ground.data;
  if (!ground.exists && fstat(ground.folder.get(), &data) != 0) data = {};
  ground.owner = data.st_uid;
  ground.group = data.st_gid;
  ground.mode = data.st_mode;
  return Status();
}

std::string ChangedByOthers(const SettingsGround& ground, const std::string& path) {
  const std::vector<uid_t> trusted{0, ground.owner};
  for (const PathStep& step : ground.steps) {
    if (step.link && step.owner != 0 && step.owner != ground.owner) {
      return step.path + " is a link made by " + AccountName(step.owner);
    }
    if (std::string because = UntrustedBecause(step, trusted); !because.empty()) return because;
  }
  if (!ground.exists) return "";
  if ((ground.mode & S_IWOTH) != 0) return "every account can change " + path;
  if ((ground.mode & S_IWGRP) != 0) return "its group can change " + path;
  return "";
}

Status CannotDrop(const std::string& path, const std::string& name, int error) {
  return Status::Error(path, "a run as root could not take the identity of " + name +
                                 ", who owns this settings file: " + std::strerror(error));
}

// Takes the account's supplementary groups, group and user, real, effective and saved alike,
// and checks that root's cannot be had back.
Status BecomeOwner(const std::string& path, uid_t owner, gid_t file_group) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  (void)getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found);
  const std::string name = found != nullptr ? found->pw_name : AccountName(owner);
  const gid_t group = found != nullptr ? found->pw_gid : file_group;
  const bool grouped =
      found != nullptr ? initgroups(found->pw_name, group) == 0 : setgroups(1, &group) == 0;
  if (!grouped || setresgid(group, group, group) != 0 || setresuid(owner, owner, owner) != 0) {
    return CannotDrop(path, name, errno);
  }
  uid_t real = 0, effective = 0, saved = 0;
  gid_t real_group = 0, effective_group = 0, saved_group = 0;
  const bool dropped = getresuid(&real, &effective, &saved) == 0 && real == owner &&
                       effective == owner && saved == owner &&
                       getresgid(&real_group, &effective_group, &saved_group) == 0 &&
                       real_group == group && effective_group == group && saved_group == group;
  if (!dropped || setuid(0) == 0 || seteuid(0) == 0) return CannotDrop(path, name, EPERM);
  // What the run and the window keep of their own (Qt's settings, caches) goes to the account's
  // home, not root's.
  if (found != nullptr) {
    setenv("HOME", found->pw_dir, 1);
    setenv("USER", found->pw_name, 1);
    setenv("LOGNAME", found->pw_name, 1);
  }
  return Status();
}

}  // namespace

Status ActAsSettingsOwner(const std::string& path, InputFile& opened) {
  if (geteuid() != 0) return Status();
  SettingsGround ground;
  if (Status looked = LookAtSettings(path, ground); !looked.ok()) {
    // A folder that does not exist holds nothing to be read: loading the settings says so.
    return looked.IsNotFound() ? Status() : looked;
  }
  if (const std::string because = ChangedByOthers(ground, path); !because.empty()) {
    return Status::Error(path,
                         "a run as root uses no settings file that an account other than "
                         "its owner and root can change, and " +
                             because +
                             ": make it and each folder on its way writable by "
                             "its owner alone (chmod go-w), or keep it in the "
                             "owner's own folder");
  }
  if (ground.owner != 0) {
    if (Status became = BecomeOwner(path, ground.owner, ground.group); !became.ok()) return became;
  }
  // Opened as the identity now held, through the walk just judged. Where that fails, loading
  // the settings opens the file itself and says why.
  if (ground.exists) (void)opened.OpenWalked(ground.folder.get(), ground.leaf, ground.data, path);
  return Status();
}

#else

Status ActAsSettingsOwner(const std::string&, InputFile&) { return Status(); }

#endif

}  // namespace velomire
