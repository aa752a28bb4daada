// What the target's file operations share on every system: the temporary names, and putting an old
// content back.
#include "platform/target_file.h"

#include <random>

namespace velomire {
namespace {

constexpr std::string_view kTemporaryMark = ".vlm-";
constexpr size_t kRandomLength = 6;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string TemporaryNameFor(const std::string& name) {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kRandomAlphabet.size() - 1);
  std::string temporary = name + std::string(kTemporaryMark);
  for (size_t i = 0; i < kRandomLength; ++i) temporary += kRandomAlphabet[pick(generator)];
  return temporary;
}

bool IsTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  name.remove_prefix(mark + kTemporaryMark.size());
  return name.size() == kRandomLength &&
         name.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

Status TargetFile::PutBack() {
  if (in_place_) return Rewrite(old_content_);
  if (!facts_.exists) {
    // Another file under the name now is not the run's to remove.
    if (!(CurrentId() == made_) || RemoveName(name_)) return Status();
    return Status::Error(shown_, "could not remove");
  }
  std::string old_content;
  if (Status read = ReadOldContent(old_content); !read.ok()) return read;
  if (Status written = WriteTemporary(old_content); !written.ok()) return written;
  if (Status synced = SyncTemporary(); !synced.ok()) return synced;
  Status moved = MoveIntoPlace();
  if (!moved.ok()) RemoveTemporary();
  return moved;
}

}  // namespace velomire
