// Fuzz target for the BBS configuration reader: any bytes as the file. The four values must be
// those of a plain model: lines end in CR LF, LF or a bare CR; lines 1 to 3 lose their trailing
// blanks, line 20 stays as it is, a line the file lacks is empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo/temp_dir.h"
#include "fuzz/fuzz_support.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "screens/bbs_info.h"

namespace velomire::fuzz {
namespace {

// The reader keeps at most this many bytes of a line, so that a damaged file cannot make it
// hold megabytes.
constexpr size_t kKeptLineLimit = 32 * 1024;
constexpr size_t kLastLineRead = 150;

std::vector<std::string_view> ModelLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty() && lines.size() < kLastLineRead) {
    const size_t end = bytes.find_first_of("\r\n");
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    bytes.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

std::string Line(const std::vector<std::string_view>& lines, size_t number) {
  if (number > lines.size()) return {};
  return std::string(lines[number - 1].substr(0, kKeptLineLimit));
}

}  // namespace
}  // namespace velomire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace velomire;
  using namespace velomire::fuzz;
  // A directory of this process's own for the file under test, removed at exit.
  static const fixture::TempDir scratch;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BbsInfo info;
  info.BBSName = "left over from an earlier read";
  const Status status = ReadBbsInfo(scratch.Write("tarquel.dat", bytes), PathRules(), info);
  Require(status.ok(), "a readable file failed: " + status.ToString());

  const std::vector<std::string_view> lines = ModelLines(bytes);
  Require(info.BBSName == TrimTrailingBlanks(Line(lines, 1)), "BBSName " + Shown(info.BBSName));
  Require(info.SysopFirst == TrimTrailingBlanks(Line(lines, 2)),
          "SysopFirst " + Shown(info.SysopFirst));
  Require(info.SysopLast == TrimTrailingBlanks(Line(lines, 3)),
          "SysopLast " + Shown(info.SysopLast));
  Require(info.UserFilePath == Line(lines, 20), "UserFilePath " + Shown(info.UserFilePath));
  return 0;
}
