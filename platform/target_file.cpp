// What the target's file operations share on every system: the temporary names, and putting an old
// content back.
#include "platform/target_file.h"

#include <cstdint>
#include <random>

namespace velomire {
namespace {

constexpr std::string_view kTemporaryMark = ".vlm-";
constexpr size_t kRandomLength = 6;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// 64 random bits a call: SplitMix64, seeded once a thread from the system's random source, so
// that no other account can foresee a name. A name needs far fewer than 64 bits.
std::uint64_t RandomBits() {
  thread_local std::uint64_t state = [] {
    std::random_device source;
    return std::uint64_t{source()} << 32 | source();
  }();
  std::uint64_t bits = state += 0x9e3779b97f4a7c15U;
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9U;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebU;
  return bits ^ (bits >> 31);
}

}  // namespace

std::string TemporaryNameFor(const std::string& name) {
  std::string temporary = name + std::string(kTemporaryMark);
  // 62 to the 6th is about 2 to the 36th: the digits of one draw in base 62, as good as even.
  std::uint64_t bits = RandomBits();
  for (size_t i = 0; i < kRandomLength; ++i, bits /= kRandomAlphabet.size()) {
    temporary += kRandomAlphabet[bits % kRandomAlphabet.size()];
  }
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
