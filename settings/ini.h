// The private-profile (INI) layer under the settings file: a document of sections and
// "key=value" lines, read and written with the effects of the Windows profile functions. Section
// and key names match without regard to case (ASCII); untouched lines are kept byte for byte.
//
// A line "[name]" (blanks around it allowed) opens a section. A line holding "=" is a key: the
// key is the text before the first "=" without the blanks and tabs around it, the value is all
// that follows it, unchanged. Lines starting with ";" are comments. Keys before the first
// section belong to none and are never found. Where a section or a key appears twice, the first
// is the one read and the one replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace velomire {

// The profile functions deliver at most this many characters less one.
inline constexpr size_t kProfileBufferSize = 100;

class IniDocument {
 public:
  // Lines may end in CR LF or LF alone.
  static IniDocument Parse(std::string_view bytes);

  // The value text of `key` in `section`, or `fallback` when the section or the key is absent;
  // cut to `buffer_size` - 1 characters. A key present with an empty value gives "".
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback,
                  size_t buffer_size = kProfileBufferSize) const;

  // Afterwards the section holds the line key=value, with the value exactly as given: an existing
  // key is replaced where it stands, a missing key is added after the last non-blank line of its
  // section, a missing section at the end of the document. The key is written as given here. A
  // value holding a line feed is cut there: the rest would become lines of their own.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The keys of `section` with their values, in file order, each key once.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // The whole document, every line ending in CR LF.
  std::string Serialize() const;

 private:
  // Lines [header + 1, end) belong to the section whose "[name]" line is `header`.
  struct SectionSpan {
    size_t header;
    size_t end;
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The first section named `section`; `header` is kNone when there is none.
  SectionSpan FindSection(std::string_view section) const;
  // The line of the first `key` in `span`, or kNone.
  size_t FindKey(SectionSpan span, std::string_view key) const;

  std::vector<std::string> lines_;  // without their line ends
};

// Reads the file at `path` into `document`. A file that does not exist gives an empty document
// and ok; one that exists but cannot be read (no access, a directory, a read error) fails and
// leaves `document` as it was, so that a save never overwrites it blindly.
Status ReadIniFile(const std::string& path, IniDocument& document);

// Replaces the file at `path` by `document` as a whole: the old file stays until the new one is
// complete on the disk. Temporary files an interrupted save left beside it are removed first.
Status WriteIniFile(const std::string& path, const IniDocument& document);

}  // namespace velomire
