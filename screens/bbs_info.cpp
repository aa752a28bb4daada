#include "screens/bbs_info.h"

#include <algorithm>
#include <memory>

#include "platform/input_file.h"
#include "platform/text.h"

namespace velomire {
namespace {

constexpr int kLastLineRead = 150;
constexpr size_t kBlockSize = 64 * 1024;
// A kept line longer than this is cut here, so that a damaged file cannot make the reader hold
// megabytes; real names and paths are far shorter.
constexpr size_t kKeptLineLimit = 32 * 1024;

// Splits the file's bytes into numbered lines as they arrive block by block, and keeps lines
// 1, 2, 3 and 20 in `info`. CR LF, LF alone and a bare CR each end a line.
class LineSplitter {
 public:
  explicit LineSplitter(BbsInfo& info) : info_(info) {}

  // Takes the next block of the file; false once the last line read is complete.
  bool Take(std::string_view block) {
    while (!block.empty() && line_ <= kLastLineRead) {
      if (skip_line_feed_ && block.front() == '\n') {
        block.remove_prefix(1);
        skip_line_feed_ = false;
        continue;
      }
      skip_line_feed_ = false;
      const size_t end = block.find_first_of("\r\n");
      Keep(block.substr(0, end));
      if (end == std::string_view::npos) {
        in_line_ = true;
        break;
      }
      skip_line_feed_ = block[end] == '\r';
      block.remove_prefix(end + 1);
      in_line_ = false;
      ++line_;
    }
    return line_ <= kLastLineRead;
  }

  // The lines seen: those ended, and one the file ends in without a line end.
  int LineCount() const { return std::min(line_ - 1 + (in_line_ ? 1 : 0), kLastLineRead); }

 private:
  std::string* KeptLine() {
    switch (line_) {
      case 1:
        return &info_.BBSName;
      case 2:
        return &info_.SysopFirst;
      case 3:
        return &info_.SysopLast;
      case 20:
        return &info_.UserFilePath;
      default:
        return nullptr;
    }
  }

  void Keep(std::string_view bytes) {
    std::string* kept = KeptLine();
    if (kept == nullptr) return;
    kept->append(bytes.substr(0, kKeptLineLimit - std::min(kKeptLineLimit, kept->size())));
  }

  BbsInfo& info_;
  int line_ = 1;
  bool skip_line_feed_ = false;
  bool in_line_ = false;
};

void TrimNames(BbsInfo& info) {
  for (std::string* name : {&info.BBSName, &info.SysopFirst, &info.SysopLast}) {
    name->resize(TrimTrailingBlanks(*name).size());
  }
}

}  // namespace

Status ReadBbsInfo(std::string_view dat_file, const PathRules& rules, BbsInfo& info) {
  info = {};
  InputFile file;
  if (Status opened = file.Open(rules, dat_file); !opened.ok()) return opened;
  LineSplitter lines(info);
  // Not zeroed first: only what a read filled is looked at, and zeroing cost more than the read
  // of a usual configuration file.
  const auto block = std::make_unique_for_overwrite<char[]>(kBlockSize);
  for (;;) {
    size_t count = 0;
    if (Status read = file.Read(block.get(), kBlockSize, count); !read.ok()) {
      info = {};
      return read;
    }
    if (!lines.Take(std::string_view(block.get(), count)) || count < kBlockSize) break;
  }
  TrimNames(info);
  info.line_count = lines.LineCount();
  return Status();
}

}  // namespace velomire
