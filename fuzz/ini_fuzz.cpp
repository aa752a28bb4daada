// Fuzz target for the INI document: any bytes as a settings file, then one Set. Written out and
// read back, the document must give the value that was set (as the profile functions read it:
// without blanks and quotes around it) and leave every other key as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "settings/ini.h"
#include "settings/profile_text.h"

namespace velomire::fuzz {
namespace {

constexpr size_t kWholeValue = std::numeric_limits<size_t>::max();
// No value read from a file can hold a line feed, so this stands for "absent".
constexpr std::string_view kAbsent = "\n";

constexpr std::string_view kProgramNames[] = {
    "UserInfo", "Files Setup",    "Drives",  "SysopFirst", "SysopLast",
    "BBSName",  "FirstRun",       "DatFile", "Hello",      "HelloScreen",
    "Bulletin", "BulletinScreen", "C",       "Datfile",    "firstrun"};
// Bytes of the names an input makes up itself; blanks only inside a name.
constexpr std::string_view kNameBytes = "abcABC019_-. ";

char FlipCase(char c) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter ? static_cast<char>(c ^ 0x20) : c;
}

// A section or key name: one of the program's with its letters' case flipped by the bits of
// `flips`, or one made of `raw` when the top bit of `pick` is set.
std::string Name(std::uint8_t pick, std::uint8_t flips, std::string_view raw) {
  std::string name;
  if (pick & 0x80) {
    for (const char c : raw) name += kNameBytes[static_cast<unsigned char>(c) % kNameBytes.size()];
    name = std::string(TrimTrailingBlanks(name));
    name.erase(0, name.find_first_not_of(' '));
    return name.empty() ? "k" : name;
  }
  name = kProgramNames[pick % std::size(kProgramNames)];
  for (size_t i = 0; i < name.size(); ++i) {
    if ((flips >> (i % 8)) & 1) name[i] = FlipCase(name[i]);
  }
  return name;
}

// The name's three parts in input order: the pick, the case flips, the bytes of its own.
std::string TakeName(FuzzInput& input) {
  const std::uint8_t pick = input.Byte();
  const std::uint8_t flips = input.Byte();
  return Name(pick, flips, input.Part());
}

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r\x1a";

std::string_view TrimWhiteSpace(std::string_view text) {
  const size_t begin = text.find_first_not_of(kWhiteSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kWhiteSpace) - begin + 1);
}

// The names of the section lines "[name]..." in the decoded `text`, each once without regard to
// case.
std::vector<std::string> SectionNames(std::string_view text) {
  std::map<std::string, std::string> names;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = TrimWhiteSpace(text.substr(0, end));
    const size_t close = line.find(']');
    if (line.starts_with('[') && close != std::string_view::npos) {
      const std::string_view name = TrimWhiteSpace(line.substr(1, close - 1));
      names.emplace(AsciiUpper(name), name);
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::vector<std::string> result;
  for (auto& [upper, name] : names) result.push_back(std::move(name));
  return result;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

void RequireEntriesReadBack(const IniDocument& document, const std::string& section,
                            const Entries& entries) {
  for (const auto& [key, value] : entries) {
    Require(document.Get(section, key, kAbsent, kWholeValue) == value,
            "Get disagrees with Entries for [" + Shown(section) + "] " + Shown(key));
  }
}

// A DOS end-of-file mark the file ended with stays after the last line.
void RequireLastLineEnded(std::string_view bytes) {
  std::string text = DecodeProfile(bytes).text;
  text.resize(text.find_last_not_of('\x1a') + 1);
  Require(text.empty() || text.ends_with('\r') || text.ends_with('\n'),
          "the last line has no line end");
}

// What reading gives for a value written as `value` into a document of `encoding`.
std::string ReadAs(std::string_view value, ProfileEncoding encoding) {
  std::string text =
      encoding == ProfileEncoding::kAnsi ? std::string(value) : Utf8FromNarrow(value);
  std::string_view read = TrimWhiteSpace(text);
  if (read.size() >= 2 && (read.front() == '"' || read.front() == '\'') &&
      read.back() == read.front()) {
    read = read.substr(1, read.size() - 2);
  }
  return std::string(read);
}

// `entries` without those of `key`, in their order.
Entries Without(Entries entries, const std::string& key) {
  std::erase_if(entries,
                [&](const auto& entry) { return EqualsIgnoringAsciiCase(entry.first, key); });
  return entries;
}

}  // namespace
}  // namespace velomire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace velomire;
  using namespace velomire::fuzz;
  FuzzInput input(data, size);
  const std::string section = TakeName(input);
  const std::string key = TakeName(input);
  const std::string value(input.Part());
  const std::string_view file = input.Rest();

  IniDocument document = IniDocument::Parse(file);
  const ProfileEncoding encoding = DecodeProfile(file).encoding;
  const std::string serialized = document.Serialize();
  RequireLastLineEnded(serialized);
  Require(IniDocument::Parse(serialized).Serialize() == serialized,
          "a written document does not read back as itself");
  // Bytes that are no text are refused before anything is read from them or written over them.
  if (!document.problem().empty()) return 0;

  std::vector<std::string> sections = SectionNames(DecodeProfile(file).text);
  sections.push_back(section);
  std::map<std::string, Entries> before;
  for (const std::string& name : sections) {
    before[AsciiUpper(name)] = document.Entries(name);
    RequireEntriesReadBack(document, name, before[AsciiUpper(name)]);
  }

  document.Set(section, key, value);
  const IniDocument reread = IniDocument::Parse(document.Serialize());
  RequireLastLineEnded(document.Serialize());
  // A value is written up to its first line end or NUL, as Windows' own function takes it.
  const std::string written =
      ReadAs(value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3))), encoding);
  Require(reread.Get(section, key, kAbsent, kWholeValue) == written,
          "the value set does not read back: [" + Shown(section) + "] " + Shown(key));
  // Every other key keeps its value and its order; the one set is listed once, under its new
  // spelling. (Where it stands is the unit tests' concern: a line of it without a value, which
  // Entries leaves out, is replaced where it stood.)
  for (const std::string& name : sections) {
    const bool is_written_section = EqualsIgnoringAsciiCase(name, section);
    const Entries after = reread.Entries(name);
    const Entries& expected = before[AsciiUpper(name)];
    Require(is_written_section ? Without(after, key) == Without(expected, key) : after == expected,
            "the keys of [" + Shown(name) + "] changed beyond the one set");
    if (is_written_section) {
      Require(std::count_if(after.begin(), after.end(),
                            [&](const auto& entry) {
                              return entry.first == key && entry.second == written;
                            }) == 1,
              "the key set is not listed once under its new spelling");
    }
  }
  return 0;
}
