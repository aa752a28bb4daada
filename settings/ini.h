// The private-profile (INI) layer under the settings file: a document of sections and
// "key=value" lines, read as the Windows profile functions read it and written so that they read
// it as their own writes. Lines the program does not write are kept byte for byte.
//
// Reading: lines end in CR LF, LF or CR. A file may start with the byte-order mark of UTF-8 or
// UTF-16 (LE or BE); it is then read as Unicode and written back in the same form. Blanks, tabs
// and the other ASCII white space (and the DOS end-of-file mark, 26) around a line, a section
// name, a key and a value do not count. A line starting with "[" and holding a "]" opens the
// section named between them, whatever follows the "]". A line starting with ";" is a comment.
// Any other line is a key: the text before its first "=", and the value after it; a line without
// "=" is a key without a value, which reads as absent. One pair of matching quotes (" or ')
// around a value is taken off. Section and key names match without regard to ASCII case; where a
// section or a key appears twice, the first is the one read and the one replaced. Keys before the
// first section belong to none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input_file.h"
#include "platform/status.h"
#include "settings/profile_text.h"

namespace velomire {

// The profile functions deliver at most this many characters less one.
inline constexpr size_t kProfileBufferSize = 100;

class IniDocument {
 public:
  // Never fails: bytes that are no text (see `problem`) still give a document.
  static IniDocument Parse(std::string_view bytes);

  // The encoding the bytes were read in, which a save keeps.
  ProfileEncoding encoding() const { return encoding_; }
  // Whether `narrow` (the program's 8-bit text) written here reads back as the same bytes: an
  // 8-bit file holds any; a Unicode one, elsewhere than on Windows, only UTF-8.
  bool CanHold(std::string_view narrow) const;

  // Why the bytes parsed are not text the profile functions could read faithfully (a NUL
  // character, a sequence invalid under the byte-order mark), or empty.
  const std::string& problem() const { return problem_; }

  // True when the document holds no line but blank ones: no section, key or comment.
  bool IsBlank() const;

  // The value text of `key` in `section`, or `fallback` (without its trailing blanks) when the
  // section or the key is absent; taken out of its quotes and cut to `buffer_size` - 1
  // characters. A key present with an empty value gives "". `lossy` is set when the value holds
  // a character the program's 8-bit texts cannot hold (see profile_text.h).
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback,
                  size_t buffer_size = kProfileBufferSize, bool* lossy = nullptr) const;

  // Afterwards the section holds the line key=value, with the value exactly as given: an existing
  // key is replaced where it stands, a missing key is added after the last non-blank line of its
  // section, a missing section at the end of the document. The key is written as given here. A
  // value holding a line end is cut there: the rest would become lines of their own. One holding
  // a NUL is cut there too, as WritePrivateProfileString takes it, so that no save can turn the
  // file into one that does not read as text.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The keys of `section` that have a value, with the value as Get delivers it uncut, in file
  // order, each key once (its first line).
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // A line that the profile functions pass over although it looks meant: a "[" without its "]",
  // which opens no section, or a line without "=", which sets nothing.
  struct StrayLine {
    size_t number;        // from 1
    std::string text;     // as the program's 8-bit text, without the blanks around it
    std::string section;  // the section it stands in, "" before the first
    bool header;          // a "[" line without "]"
  };
  std::vector<StrayLine> StrayLines() const;

  // The whole document in the encoding it was read in. Every line keeps its own line end; lines
  // added, and a last line that had none, end as the document's first line end (CR LF in a
  // document that has none). A trailing end-of-file mark stays last.
  std::string Serialize() const;

 private:
  enum class LineKind : unsigned char { kBlank, kComment, kSection, kKey };
  // A line taken apart: its kind, and its name and value where it has them.
  struct LineParts {
    LineKind kind = LineKind::kBlank;
    std::string_view name;
    std::string_view value;
    bool has_value = false;
  };
  static LineParts PartsOf(std::string_view line);
  class Line {
   public:
    Line(std::string text, std::string end) : end(std::move(end)) { SetText(std::move(text)); }
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    // The parts of the text, taken apart once as it was set: a lookup reads many lines.
    LineParts parts() const;

    std::string end;  // "\r\n", "\n", "\r" or empty

   private:
    std::string text_;  // an 8-bit file's bytes, or UTF-8
    LineKind kind_ = LineKind::kBlank;
    bool has_value_ = false;
    size_t name_at_ = 0;
    size_t name_size_ = 0;
    size_t value_at_ = 0;
    size_t value_size_ = 0;
  };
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
  // The program's 8-bit `narrow` as the document holds its lines' text.
  std::string InFileText(std::string_view narrow) const;
  // A line of the program's own, `text` given in its 8-bit form, inserted before line `at`.
  void InsertLine(size_t at, std::string_view text);
  // The value as the program's 8-bit text, as Get delivers it.
  std::string Delivered(std::string_view value, size_t buffer_size, bool* lossy) const;

  ProfileEncoding encoding_ = ProfileEncoding::kAnsi;
  std::string line_end_ = "\r\n";
  std::string problem_;
  std::vector<Line> lines_;
  // The DOS end-of-file marks (26) the file ended with, kept after every line.
  std::string end_of_file_mark_;
};

// `value` (the program's 8-bit text) as Get delivers it once it is written: without the blanks
// around it and one pair of matching quotes, uncut.
std::string ValueAsRead(std::string_view value);

// How many of the characters Get delivers `text` (the program's 8-bit text) takes in a file of
// `encoding`: its bytes in an 8-bit file, its Unicode characters in a UTF-8 or UTF-16 one.
size_t ProfileLength(std::string_view text, ProfileEncoding encoding);

// Reads the file at `path` (a system path) into `document`. A file that does not exist gives an
// empty document and ok. One that exists but cannot be read (no access, not a regular file, a
// read error) or is not text fails and leaves `document` as it was, so that a save never
// overwrites it blindly.
Status ReadIniFile(const std::string& path, IniDocument& document);
// Reads `file`, open from its start, into `document`, as ReadIniFile reads the file it opens.
Status ReadIniFile(InputFile& file, IniDocument& document);

// Replaces the file at `path` by `document` as a whole: the old file stays until the new one is
// complete on the disk. Temporary files an interrupted save left beside it are removed first.
Status WriteIniFile(const std::string& path, const IniDocument& document);

}  // namespace velomire
