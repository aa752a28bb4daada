// The replacement of a set of files, step by step (each file's states are TargetFile's):
//
//   1. every target's folder opened, then the folders locked in one order;
//   2. under the lock, every target looked at and checked, then the leftovers of killed runs
//      removed from each folder; nothing on the disk has changed before this;
//   3. every new content written to its temporary, their write-back started together, then each
//      synced;
//   4. each temporary renamed over its target, the rewrites in place last; each folder synced
//      once.
//
// When a step fails, each replaced file goes back, newest first: its old content is written to a
// new temporary and renamed over it (or rewritten in place); a file that did not exist before is
// removed again; a file that cannot get its old content back is named in the failure. A kill at
// any moment leaves every target whole, old or new (but for one being rewritten in place), and at
// most some temporaries, which the next run in that folder removes before it writes its own.
// Nothing is written for a later run to read: a later run never acts on what an earlier one left.
#include "platform/replacement.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/native_path.h"
#include "platform/target_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

// A file that targets are told apart from: the file on disk where there is one, else its path with
// links followed, worked out once.
struct KnownFile {
  std::string path;
  bool exists = false;
  FileId id;
  std::string real;

  explicit KnownFile(std::string system_path) : path(std::move(system_path)) {
    exists = IdOfPath(path, id);
  }
  KnownFile(std::string system_path, bool found, FileId found_id)
      : path(std::move(system_path)), exists(found), id(found_id) {}
  const std::string& RealPathOnce();
};

struct Step {
  const FileReplacement* file = nullptr;
  TargetFile target;
  bool replaced = false;
};

// `path` made absolute, with links followed as far as they exist.
std::string RealPath(const std::string& path) {
  std::error_code error;
  const fs::path native = NativePath(path);
  fs::path real = fs::weakly_canonical(fs::absolute(native, error), error);
  if (error) real = fs::absolute(native, error).lexically_normal();
  return NarrowName(real);
}

bool SameNames(const std::string& a, const std::string& b) {
#ifdef _WIN32
  // The system's own folding, so that "héllo" and "HÉLLO" are one name as the file system sees
  // them; the full path drops trailing blanks and dots as the system does.
  auto full = [](const std::string& path) {
    const std::wstring wide = NativePath(path).wstring();
    std::wstring buffer(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    buffer.resize(
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr));
    return buffer;
  };
  const std::wstring wa = full(a), wb = full(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
#else
  return EqualsIgnoringAsciiCase(a, b);
#endif
}

const std::string& KnownFile::RealPathOnce() {
  if (real.empty()) real = RealPath(path);
  return real;
}

// Whether two files are one: the same file on disk where both exist, else the same path once
// links are followed.
bool SameFile(KnownFile& a, KnownFile& b) {
  if (a.exists && b.exists) return a.id == b.id;
  return SameNames(a.RealPathOnce(), b.RealPathOnce());
}

// Every target's folder opened, then locked in one order, so that two runs over the same folders
// cannot wait for each other. On a failure, `failed` is the index of the target it names.
Status OpenAndLockFolders(std::vector<Step>& steps, RunLock& lock, size_t& failed) {
  for (failed = 0; failed < steps.size(); ++failed) {
    Step& step = steps[failed];
    // A folder that an earlier target's path led to is opened once.
    const TargetFile* beside = nullptr;
    for (size_t earlier = 0; earlier < failed && beside == nullptr; ++earlier) {
      if (steps[earlier].target.HoldsFolderOf(step.file->target)) beside = &steps[earlier].target;
    }
    if (Status opened = step.target.OpenFolder(step.file->target, step.file->shown, beside);
        !opened.ok()) {
      return opened;
    }
  }
  std::vector<const Step*> order;
  for (const Step& step : steps) order.push_back(&step);
  std::sort(order.begin(), order.end(), [](const Step* a, const Step* b) {
    return a->target.directory_id() < b->target.directory_id();
  });
  for (const Step* step : order) {
    if (Status taken = lock.Take(step->target.directory_id(), step->file->shown); !taken.ok()) {
      failed = static_cast<size_t>(step - steps.data());
      return taken;
    }
  }
  return Status();
}

std::vector<KnownFile> KnownFilesOf(const std::vector<KeptFile>& kept) {
  std::vector<KnownFile> known;
  // Looked at by name under the lock, not by what the run read: one of them replaced since is
  // still told apart.
  for (const KeptFile& file : kept) known.emplace_back(file.path);
  return known;
}

// Every target looked at and checked before anything is created, each against the kept files
// (`known`, in the order of `kept`) and the targets before it. Once opened, a target is told apart
// by the file it opened, never by a name alone, since the DOS path rules chose the name before
// the target was opened. On a failure, `i` is the index of the target that failed.
Status OpenTargets(std::vector<Step>& steps, const std::vector<KeptFile>& kept,
                   std::vector<KnownFile>& known, size_t& i) {
  std::vector<KnownFile> targets;
  targets.reserve(steps.size());
  auto kept_one = [&](KnownFile& target) {
    for (size_t k = 0; k < kept.size(); ++k) {
      if (!kept[k].path.empty() && SameFile(target, known[k])) return &kept[k];
    }
    return static_cast<const KeptFile*>(nullptr);
  };
  for (i = 0; i < steps.size(); ++i) {
    Step& step = steps[i];
    const std::string& shown = step.file->shown;
    FileId found;
    const bool exists = step.target.FoundFile(found);
    KnownFile& target = targets.emplace_back(step.file->target, exists, found);
    if (const KeptFile* file = kept_one(target)) {
      return Status::Error(shown, "this is " + file->what + ", which is never replaced");
    }
    if (Status opened = step.target.OpenFile(); !opened.ok()) return opened;
    // A rewrite in place changes the file under every name it has.
    if (step.target.in_place() && step.target.facts().links > 1) {
      return Status::Error(shown,
                           "it has other names, and here it could only be rewritten in place, "
                           "which would change them too");
    }
    target.exists = step.target.facts().exists;
    target.id = step.target.facts().id;
    if (const KeptFile* file = kept_one(target)) {
      return Status::Error(shown, "this is " + file->what + ", which is never replaced");
    }
    for (size_t earlier = 0; earlier < i; ++earlier) {
      if (SameFile(target, targets[earlier])) {
        return Status::Error(shown, "the same file as " + steps[earlier].file->shown);
      }
    }
  }
  return Status();
}

// What killed runs left in the targets' folders, each folder once.
void RemoveLeftovers(std::vector<Step>& steps, const std::vector<KnownFile>& known,
                     std::vector<std::string>& notes) {
  std::vector<FileId> spared;
  for (const KnownFile& file : known) {
    if (file.exists) spared.push_back(file.id);
  }
  for (const Step& step : steps) {
    if (step.target.facts().exists) spared.push_back(step.target.facts().id);
  }
  std::vector<FileId> cleared;
  for (Step& step : steps) {
    const FileId folder = step.target.directory_id();
    if (std::find(cleared.begin(), cleared.end(), folder) != cleared.end()) continue;
    cleared.push_back(folder);
    for (const std::string& name : step.target.RemoveLeftovers(spared)) {
      notes.push_back(step.file->shown + ": could not remove the leftover " + name + " beside it");
    }
  }
}

// All temporaries written, their write-back started together, then each waited for.
Status WriteTemporaries(std::vector<Step>& steps) {
  for (const bool sync : {false, true}) {
    for (Step& step : steps) {
      if (step.target.in_place()) continue;
      Status done =
          sync ? step.target.SyncTemporary() : step.target.WriteTemporary(step.file->content);
      if (!done.ok()) return done;
    }
  }
  return Status();
}

// Renames first, rewrites in place last: a rewrite is the one step a reader may see half done,
// and the one that needs no new space to be undone.
Status Replace(Step& step) {
  TargetFile& target = step.target;
  if (!target.in_place()) {
    Status moved = target.MoveIntoPlace();
    step.replaced = moved.ok();
    return moved;
  }
  Status rewritten = target.Rewrite(step.file->content);
  step.replaced = rewritten.ok();
  if (rewritten.ok()) return rewritten;
  if (Status back = target.PutBack(); !back.ok()) {
    return Status::Error(rewritten.path(), rewritten.reason() + "; " + step.file->shown +
                                               " is left cut (" + back.reason() + ")");
  }
  return rewritten;
}

Status ReplaceAll(std::vector<Step>& steps) {
  for (const bool in_place : {false, true}) {
    for (Step& step : steps) {
      if (step.target.in_place() != in_place) continue;
      if (Status replaced = Replace(step); !replaced.ok()) return replaced;
    }
  }
  return Status();
}

// Each folder where a file was renamed synced once; the first failure given.
Status SyncFolders(std::vector<Step>& steps) {
  Status first;
  std::vector<FileId> synced;
  for (Step& step : steps) {
    const FileId folder = step.target.directory_id();
    if (!step.replaced || step.target.in_place() ||
        std::find(synced.begin(), synced.end(), folder) != synced.end()) {
      continue;
    }
    synced.push_back(folder);
    if (Status done = step.target.SyncFolder(); !done.ok() && first.ok()) first = done;
  }
  return first;
}

// Undoes the replaced steps, newest first. A file that cannot get its old content back keeps its
// whole new content, and the failure says so.
Status Undo(std::vector<Step>& steps, const Status& failure) {
  // The unused temporaries go first: the space they free is what the old contents need.
  for (Step& step : steps) step.target.RemoveTemporary();
  std::string unfinished;
  for (size_t i = steps.size(); i-- > 0;) {
    if (!steps[i].replaced) continue;
    if (Status back = steps[i].target.PutBack(); !back.ok()) {
      unfinished += "; " + steps[i].file->shown + " keeps its new content (" + back.reason() + ")";
    }
  }
  if (unfinished.empty()) return failure;
  return Status::Error(failure.path(), failure.reason() + unfinished);
}

void NoteOtherNames(const std::vector<Step>& steps, std::vector<std::string>& notes) {
  for (const Step& step : steps) {
    const std::uint32_t links = step.target.facts().links;
    if (step.target.in_place() || links < 2) continue;
    notes.push_back(step.file->shown + ": replaced under this name only; its " +
                    std::to_string(links - 1) + " other name" + (links > 2 ? "s keep" : " keeps") +
                    " the old content");
  }
}

// Steps 1 and 2 up to the leftovers: what a replacement decides before it changes anything.
Status OpenAndCheck(std::vector<Step>& steps, const std::vector<KeptFile>& kept,
                    std::vector<KnownFile>& known, RunLock& lock, size_t& failed) {
  if (Status locked = OpenAndLockFolders(steps, lock, failed); !locked.ok()) return locked;
  known = KnownFilesOf(kept);
  return OpenTargets(steps, kept, known, failed);
}

std::vector<Step> StepsOf(const std::vector<FileReplacement>& files) {
  std::vector<Step> steps(files.size());
  for (size_t i = 0; i < files.size(); ++i) steps[i].file = &files[i];
  return steps;
}

Status Run(std::vector<Step>& steps, const std::vector<KeptFile>& kept, RunLock& lock,
           std::vector<std::string>& notes) {
  size_t failed = 0;
  std::vector<KnownFile> known;
  if (Status checked = OpenAndCheck(steps, kept, known, lock, failed); !checked.ok()) {
    return checked;
  }
  RemoveLeftovers(steps, known, notes);
  Status status = WriteTemporaries(steps);
  if (status.ok()) status = ReplaceAll(steps);
  if (status.ok()) status = SyncFolders(steps);
  if (!status.ok()) {
    status = Undo(steps, status);
    // The put-back renames made durable where the folder allows.
    (void)SyncFolders(steps);
    return status;
  }
  NoteOtherNames(steps, notes);
  return status;
}

}  // namespace

Status ReplaceFiles(const std::vector<FileReplacement>& files, const std::vector<KeptFile>& kept,
                    std::vector<std::string>* notes, std::chrono::milliseconds lock_wait) {
  if (files.empty()) return Status();
  // Declared first, so that the lock is released after every file is closed.
  RunLock lock(lock_wait);
  std::vector<Step> steps = StepsOf(files);
  std::vector<std::string> lines;
  Status status = Run(steps, kept, lock, lines);
  if (notes != nullptr) notes->insert(notes->end(), lines.begin(), lines.end());
  return status;
}

Status CheckReplacement(const std::vector<FileReplacement>& files,
                        const std::vector<KeptFile>& kept, std::vector<bool>& exists,
                        size_t& failed, std::chrono::milliseconds lock_wait) {
  RunLock lock(lock_wait);
  std::vector<Step> steps = StepsOf(files);
  failed = 0;
  std::vector<KnownFile> known;
  if (Status checked = OpenAndCheck(steps, kept, known, lock, failed); !checked.ok()) {
    return checked;
  }
  exists.clear();
  for (const Step& step : steps) exists.push_back(step.target.facts().exists);
  return Status();
}

Status ReplaceSingleFile(const std::string& target, const std::string& shown,
                         std::string_view content) {
  return ReplaceFiles({FileReplacement{target, shown, content}});
}

bool NameSameFile(const std::string& a, const std::string& b) {
  KnownFile known_a(a), known_b(b);
  return SameFile(known_a, known_b);
}

}  // namespace velomire
