// The private-profile (INI) layer under the settings file: a document of sections and
// "key=value" lines, read and written with the effects of the Windows profile functions. Section
// and key names match without regard to case; untouched lines are kept as they stand.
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
  // key is replaced where it stands, a missing key is added at the end of its section, a missing
  // section at the end of the document.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The keys of `section` with their values, in file order, each key once.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // The whole document, every line ending in CR LF.
  std::string Serialize() const;

 private:
  std::vector<std::string> lines_;
};

// Reads the file at `path` into `document`. A file that does not exist gives an empty document
// and ok; one that exists but cannot be read fails, so that a save never overwrites it blindly.
Status ReadIniFile(const std::string& path, IniDocument& document);

// Replaces the file at `path` by `document` as a whole: the old file stays until the new one is
// complete on the disk.
Status WriteIniFile(const std::string& path, const IniDocument& document);

}  // namespace velomire
