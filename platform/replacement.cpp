// The replacement of a set of files, step by step. The states of one file, in order:
//
//   opened    its directory open and the file checked, its old content in memory; nothing on
//             the disk has changed.
//   written   the new content complete and synced in a temporary file beside the target.
//   replaced  the temporary renamed over the target (or the target rewritten in place).
//
// When a step fails, each replaced file goes back, newest first: its old content is written to a
// new temporary and renamed over it (or rewritten in place); a file that did not exist before is
// removed again; a file rewritten in place that cannot get its old bytes back is named in the
// failure. A kill at any moment leaves every target whole, old or new (but for one being
// rewritten in place), and at most some temporaries, which the next run in that directory removes
// before it writes its own. Nothing is written for a later run to read: a later run never acts on
// what an earlier one left.
#include "platform/replacement.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/native_path.h"
#include "platform/target_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

struct Step {
  const FileReplacement* file = nullptr;
  TargetFile target;
  std::string temporary;  // written: the new content, beside the target
  FileId made;            // replaced, where there was no file before: the new one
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

// Whether the opened target is `path`: by the file it opened, never by a name alone, since the
// DOS path rules chose the name before the target was opened.
bool IsFile(const Step& step, const std::string& path) {
  FileId id;
  if (step.target.facts().exists && IdOfPath(path, id)) return id == step.target.facts().id;
  return NameSameFile(step.file->target, path);
}

// Every target opened and checked before anything is created.
Status OpenTargets(std::vector<Step>& steps, const std::vector<KeptFile>& kept) {
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& step = steps[i];
    const std::string& shown = step.file->shown;
    for (const KeptFile& file : kept) {
      if (!file.path.empty() && NameSameFile(step.file->target, file.path)) {
        return Status::Error(shown, "this is " + file.what + ", which is never replaced");
      }
    }
    step.target = TargetFile();
    if (Status opened = step.target.Open(step.file->target, shown); !opened.ok()) return opened;
    // A rewrite in place changes the file under every name it has.
    if (step.target.in_place() && step.target.facts().links > 1) {
      return Status::Error(shown,
                           "it has other names, and here it could only be rewritten in place, "
                           "which would change them too");
    }
    for (const KeptFile& file : kept) {
      if (!file.path.empty() && IsFile(step, file.path)) {
        return Status::Error(shown, "this is " + file.what + ", which is never replaced");
      }
    }
    for (size_t earlier = 0; earlier < i; ++earlier) {
      if (IsFile(step, steps[earlier].file->target)) {
        return Status::Error(shown, "the same file as " + steps[earlier].file->shown);
      }
    }
  }
  return Status();
}

// The locks of the targets' directories, taken in one order so that two runs over the same
// directories cannot wait for each other; then what killed runs left there goes.
Status LockAndClear(std::vector<Step>& steps, const std::vector<KeptFile>& kept, RunLock& lock,
                    std::vector<std::string>& notes) {
  std::vector<Step*> order;
  for (Step& step : steps) order.push_back(&step);
  std::sort(order.begin(), order.end(), [](const Step* a, const Step* b) {
    const FileId x = a->target.directory_id(), y = b->target.directory_id();
    return x.volume != y.volume ? x.volume < y.volume : x.index < y.index;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
  for (const Step* step : order) {
    if (Status taken = lock.Take(step->target, deadline); !taken.ok()) return taken;
  }
  std::vector<FileId> spared;
  for (const KeptFile& file : kept) {
    if (FileId id; IdOfPath(file.path, id)) spared.push_back(id);
  }
  for (const Step& step : steps) {
    if (step.target.facts().exists) spared.push_back(step.target.facts().id);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && order[i]->target.directory_id() == order[i - 1]->target.directory_id()) continue;
    for (const std::string& name : order[i]->target.RemoveLeftovers(spared)) {
      notes.push_back(order[i]->file->shown + ": could not remove the leftover " + name +
                      " beside it");
    }
  }
  return Status();
}

Status WriteTemporaries(std::vector<Step>& steps) {
  for (Step& step : steps) {
    if (step.target.in_place()) continue;
    if (Status written = step.target.WriteTemporary(step.file->content, step.temporary);
        !written.ok()) {
      return written;
    }
  }
  return Status();
}

// Renames first, rewrites in place last: a rewrite is the one step a reader may see half done,
// and the one that needs no new space to be undone.
Status Replace(Step& step) {
  if (step.target.in_place()) {
    Status rewritten = step.target.Rewrite(step.file->content);
    step.replaced = rewritten.ok();
    if (rewritten.ok()) return rewritten;
    if (Status back = step.target.Rewrite(step.target.old_content()); !back.ok()) {
      return Status::Error(rewritten.path(), rewritten.reason() + "; " + step.file->shown +
                                                 " is left cut (" + back.reason() + ")");
    }
    return rewritten;
  }
  if (Status moved = step.target.MoveIntoPlace(step.temporary); !moved.ok()) return moved;
  step.temporary.clear();
  step.replaced = true;
  if (!step.target.facts().exists) step.made = step.target.CurrentId();
  return Status();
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

Status PutBack(Step& step) {
  TargetFile& target = step.target;
  if (target.in_place()) return target.Rewrite(target.old_content());
  if (!target.facts().exists) {
    return target.RemoveNewFile(step.made) ? Status()
                                           : Status::Error(step.file->shown, "could not remove");
  }
  std::string old;
  if (Status written = target.WriteTemporary(target.old_content(), old); !written.ok()) {
    return written;
  }
  Status moved = target.MoveIntoPlace(old);
  if (!moved.ok()) target.RemoveName(old);
  return moved;
}

void RemoveTemporaries(std::vector<Step>& steps) {
  for (Step& step : steps) {
    if (!step.temporary.empty()) step.target.RemoveName(step.temporary);
    step.temporary.clear();
  }
}

// Undoes the replaced steps, newest first. A file that cannot get its old content back keeps its
// whole new content, and the failure says so.
Status Undo(std::vector<Step>& steps, Status failure) {
  // The unused temporaries go first: the space they free is what the old contents need.
  RemoveTemporaries(steps);
  std::string unfinished;
  for (size_t i = steps.size(); i-- > 0;) {
    if (!steps[i].replaced) continue;
    if (Status back = PutBack(steps[i]); !back.ok()) {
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

Status Run(std::vector<Step>& steps, const std::vector<KeptFile>& kept,
           std::vector<std::string>& notes) {
  if (Status opened = OpenTargets(steps, kept); !opened.ok()) return opened;
  RunLock lock;
  if (Status locked = LockAndClear(steps, kept, lock, notes); !locked.ok()) return locked;
  // Looked at again under the lock: the run before may have replaced them meanwhile.
  std::vector<FileId> locked_directories;
  for (const Step& step : steps) locked_directories.push_back(step.target.directory_id());
  if (Status opened = OpenTargets(steps, kept); !opened.ok()) return opened;
  // The lock and the clean-up were of those directories: another in a name's place is neither.
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!(steps[i].target.directory_id() == locked_directories[i])) {
      return Status::Error(steps[i].file->shown,
                           "its folder changed while the run waited for another run");
    }
  }
  Status status = WriteTemporaries(steps);
  if (status.ok()) status = ReplaceAll(steps);
  if (!status.ok()) status = Undo(steps, status);
  for (Step& step : steps) step.target.SyncDirectory();
  if (status.ok()) NoteOtherNames(steps, notes);
  return status;
}

}  // namespace

Status ReplaceFiles(const std::vector<FileReplacement>& files, const std::vector<KeptFile>& kept,
                    std::vector<std::string>* notes) {
  if (files.empty()) return Status();
  std::vector<Step> steps(files.size());
  for (size_t i = 0; i < files.size(); ++i) steps[i].file = &files[i];
  std::vector<std::string> lines;
  Status status = Run(steps, kept, lines);
  RemoveTemporaries(steps);
  if (notes != nullptr) notes->insert(notes->end(), lines.begin(), lines.end());
  return status;
}

Status ReplaceSingleFile(const std::string& target, const std::string& shown,
                         std::string_view content) {
  return ReplaceFiles({FileReplacement{target, shown, content}});
}

bool NameSameFile(const std::string& a, const std::string& b) {
  FileId id_a, id_b;
  if (IdOfPath(a, id_a) && IdOfPath(b, id_b)) return id_a == id_b;
  return SameNames(RealPath(a), RealPath(b));
}

}  // namespace velomire
