/*
 * Turns profile text into a list of lines and answers lookups, edits and saves from that list.
 * Parse decodes the bytes, sets trailing end-of-file marks aside and splits the rest; a line is
 * classified whenever its text is set, and later calls work from the stored kind and offsets. Get
 * and Set share FindSection and FindKey, so an edit lands on the same line a lookup reads. Parse
 * reports unreadable text only through problem(), which ReadIniFile checks before it replaces the
 * caller's document.
 */
#include "settings/ini.h"

#include <algorithm>
#include <set>

#include "platform/code_page.h"
#include "platform/input_file.h"
#include "platform/replacement.h"
#include "platform/text.h"

namespace velomire {
namespace {

// What the profile functions take for white space: ASCII's, and the DOS end-of-file mark that
// old editors leave at the end of a file.
constexpr std::string_view kProfileBlanks = " \t\n\v\f\r\x1a";

// The result points into `text`, which SetText relies on to compute offsets. Text of nothing but
// blanks gives a view without data.
std::string_view TrimProfileBlanks(std::string_view text) {
  const size_t begin = text.find_first_not_of(kProfileBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kProfileBlanks) - begin + 1);
}

// `value` without one pair of matching quotes around it.
std::string_view Unquoted(std::string_view value) {
  // The size check keeps a lone quote from serving as both opening and closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// A buffer of 100 gives 99 characters. Zero stays zero, since subtracting would wrap to the
// largest size and lift the limit.
size_t CharacterLimit(size_t buffer_size) { return buffer_size == 0 ? 0 : buffer_size - 1; }

// The first `limit` characters of UTF-8 text.
std::string_view FirstUtf8Characters(std::string_view text, size_t limit) {
  size_t at = 0;
  // Each round takes one lead byte and the continuation bytes (10xxxxxx) after it, so the cut
  // never splits a character: with a limit of 1, the bytes c3 a9 61 give c3 a9.
  for (size_t count = 0; at < text.size() && count < limit; ++count) {
    do {
      ++at;
    } while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80);
  }
  return text.substr(0, at);
}

}  // namespace

IniDocument::LineParts IniDocument::PartsOf(std::string_view line) {
  LineParts parts;
  const std::string_view trimmed = TrimProfileBlanks(line);
  if (trimmed.empty()) return parts;
  if (trimmed.front() == ';') {
    parts.kind = LineKind::kComment;
    return parts;
  }
  // The first "]" closes the name, so "[a]b]" names "a". A "[" line without "]" falls through and
  // becomes a key.
  if (const size_t close = trimmed.find(']');
      trimmed.front() == '[' && close != 0 && close != std::string_view::npos) {
    parts.kind = LineKind::kSection;
    parts.name = TrimProfileBlanks(trimmed.substr(1, close - 1));
    return parts;
  }
  parts.kind = LineKind::kKey;
  const size_t equals = trimmed.find('=');
  // Without "=", `equals` is npos and the whole line is the name. Only the first "=" splits:
  // "a=b=c" gives "a" and "b=c".
  parts.name = TrimProfileBlanks(trimmed.substr(0, equals));
  if (equals != std::string_view::npos) {
    parts.has_value = true;
    parts.value = TrimProfileBlanks(trimmed.substr(equals + 1));
  }
  return parts;
}

void IniDocument::Line::SetText(std::string text) {
  text_ = std::move(text);
  // Split the member, not the argument: the offsets below are distances from the start of text_.
  const LineParts split = PartsOf(text_);
  kind_ = split.kind;
  has_value_ = split.has_value;
  // Offsets, not views: the text moves with the line.
  name_at_ = split.name.empty() ? 0 : static_cast<size_t>(split.name.data() - text_.data());
  name_size_ = split.name.size();
  // An empty part may be a view without data, from which no distance can be taken; offset 0 with
  // size 0 stands for it.
  value_at_ = split.value.empty() ? 0 : static_cast<size_t>(split.value.data() - text_.data());
  value_size_ = split.value.size();
}

// The views point into this line's text, so they must not be used after SetText or after a line is
// inserted into the document.
IniDocument::LineParts IniDocument::Line::parts() const {
  const std::string_view whole = text_;
  return {kind_, whole.substr(name_at_, name_size_), whole.substr(value_at_, value_size_),
          has_value_};
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument document;
  DecodedProfile decoded = DecodeProfile(bytes);
  document.encoding_ = decoded.encoding;
  document.problem_ = std::move(decoded.problem);
  std::string_view text = decoded.text;
  // The DOS end-of-file mark that "copy con" and DOS editors leave stays the file's end, after
  // any line a save adds: DOS tools read nothing past it.
  const size_t mark = text.find_last_not_of('\x1a') + 1;
  // For text that is empty or all marks, find_last_not_of gives npos and the added 1 wraps to 0:
  // everything counts as marks and no line is made.
  document.end_of_file_mark_ = text.substr(mark);
  text.remove_suffix(document.end_of_file_mark_.size());
  bool line_end_seen = false;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    std::string_view line_end;
    if (end != std::string_view::npos) {
      line_end = text.substr(end, text.substr(end).starts_with("\r\n") ? 2 : 1);
      if (!line_end_seen) document.line_end_ = line_end;
      line_end_seen = true;
    }
    document.lines_.emplace_back(std::string(text.substr(0, end)), std::string(line_end));
    // The stored line gives the length because `end` is npos for a last line without a line end.
    // "a\r\n" makes one line, with no empty one after it.
    text.remove_prefix(document.lines_.back().text().size() + line_end.size());
  }
  return document;
}

bool IniDocument::IsBlank() const {
  return std::all_of(lines_.begin(), lines_.end(),
                     [](const Line& line) { return line.parts().kind == LineKind::kBlank; });
}

bool IniDocument::CanHold(std::string_view narrow) const {
  if (encoding_ == ProfileEncoding::kAnsi) return true;
  bool lossy = false;
  // A Unicode file holds the text as UTF-8, so the trip there and back must both lose nothing and
  // return the same bytes.
  return NarrowFromUtf8(Utf8FromNarrow(narrow), lossy) == narrow && !lossy;
}

std::string IniDocument::InFileText(std::string_view narrow) const {
  return encoding_ == ProfileEncoding::kAnsi ? std::string(narrow) : Utf8FromNarrow(narrow);
}

IniDocument::SectionSpan IniDocument::FindSection(std::string_view section) const {
  const std::string wanted = InFileText(section);
  const std::string_view name = TrimProfileBlanks(wanted);
  SectionSpan span{kNone, lines_.size()};
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineParts parts = lines_[i].parts();
    if (parts.kind != LineKind::kSection) continue;
    // This comes before the name check so that any next header ends the span, even one that
    // repeats the same name.
    if (span.header != kNone) {
      span.end = i;
      break;
    }
    if (EqualsIgnoringAsciiCase(parts.name, name)) span.header = i;
  }
  return span;
}

size_t IniDocument::FindKey(SectionSpan span, std::string_view key) const {
  const std::string wanted = InFileText(key);
  const std::string_view name = TrimProfileBlanks(wanted);
  // Callers must have checked that the section exists: with kNone as header, the start would wrap
  // to 0 and the search would cover the whole document.
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const LineParts parts = lines_[i].parts();
    if (parts.kind == LineKind::kKey && EqualsIgnoringAsciiCase(parts.name, name)) return i;
  }
  return kNone;
}

// Quotes come off before the cut, so they don't use up the limit. `lossy` is set but never
// cleared, so the caller must initialise it and can share one flag between several calls.
// Characters past the cut don't set it.
std::string IniDocument::Delivered(std::string_view value, size_t buffer_size, bool* lossy) const {
  const std::string_view unquoted = Unquoted(value);
  const size_t limit = CharacterLimit(buffer_size);
  if (encoding_ == ProfileEncoding::kAnsi) return std::string(unquoted.substr(0, limit));
  bool lost = false;
  std::string narrow = NarrowFromUtf8(FirstUtf8Characters(unquoted, limit), lost);
  if (lossy != nullptr && lost) *lossy = true;
  return narrow;
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback, size_t buffer_size, bool* lossy) const {
  if (const SectionSpan span = FindSection(section); span.header != kNone) {
    if (const size_t line = FindKey(span, key); line != kNone) {
      const LineParts parts = lines_[line].parts();
      // When the first matching key has no "=", the fallback is used, even if a later line gives
      // the same key a value.
      if (parts.has_value) return Delivered(parts.value, buffer_size, lossy);
    }
  }
  // The fallback is the caller's 8-bit text already.
  return std::string(Unquoted(TrimTrailingBlanks(fallback)).substr(0, CharacterLimit(buffer_size)));
}

void IniDocument::InsertLine(size_t at, std::string_view text) {
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = line_end_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                Line(InFileText(text), line_end_));
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Cut where the Windows function would take the text to end.
  constexpr std::string_view kValueEnds("\r\n\0", 3);
  // The explicit length 3 above keeps the NUL in the set of ends. A value "a\r\nb" is written as
  // "a"; one without any of the three is taken whole.
  const std::string key_line =
      std::string(key) + "=" + std::string(value.substr(0, value.find_first_of(kValueEnds)));
  const SectionSpan span = FindSection(section);
  if (span.header == kNone) {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), key_line);
    return;
  }
  if (const size_t line = FindKey(span, key); line != kNone) {
    // The whole line text is replaced, including the old spacing and spelling of the key, but its
    // line end stays.
    lines_[line].SetText(InFileText(key_line));
    return;
  }
  size_t insert_at = span.end;
  // Blank lines that separate this section from the next stay below the new key. With the header
  // at 4, keys at 5 and 6, a blank at 7 and the end at 8, the key goes in at 7. Stopping at header
  // + 1 keeps it below its header.
  while (insert_at > span.header + 1 && lines_[insert_at - 1].parts().kind == LineKind::kBlank) {
    --insert_at;
  }
  InsertLine(insert_at, key_line);
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const SectionSpan span = FindSection(section);
  if (span.header == kNone) return entries;
  // The names met so far, so that each key counts once without searching the section again.
  std::set<std::string> seen;
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const LineParts parts = lines_[i].parts();
    // The name is recorded before the value is checked, so a first line without "=" hides later
    // duplicates, just as it does in Get.
    if (parts.kind != LineKind::kKey || !seen.insert(AsciiUpper(parts.name)).second) continue;
    if (!parts.has_value) continue;
    bool lost = false;
    std::string name = encoding_ == ProfileEncoding::kAnsi ? std::string(parts.name)
                                                           : NarrowFromUtf8(parts.name, lost);
    // A buffer size of npos leaves a limit no value reaches, so nothing is cut.
    entries.emplace_back(std::move(name), Delivered(parts.value, std::string::npos, nullptr));
  }
  return entries;
}

std::vector<IniDocument::StrayLine> IniDocument::StrayLines() const {
  std::vector<StrayLine> stray;
  std::string section;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineParts parts = lines_[i].parts();
    if (parts.kind == LineKind::kSection) {
      section = std::string(parts.name);
    } else if (parts.kind == LineKind::kKey && !parts.has_value) {
      bool lost = false;
      const std::string_view text = TrimProfileBlanks(lines_[i].text());
      std::string narrow =
          encoding_ == ProfileEncoding::kAnsi ? std::string(text) : NarrowFromUtf8(text, lost);
      std::string in_section =
          encoding_ == ProfileEncoding::kAnsi ? section : NarrowFromUtf8(section, lost);
      // Blank and comment lines count in the number, so it matches the line's place in the file.
      stray.push_back({i + 1, std::move(narrow), std::move(in_section), text.starts_with('[')});
    }
  }
  return stray;
}

std::string IniDocument::Serialize() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text();
    text += line.end.empty() ? line_end_ : line.end;
  }
  text += end_of_file_mark_;
  return EncodeProfile(text, encoding_);
}

std::string ValueAsRead(std::string_view value) {
  // Trimming comes first so the quotes stand at the ends; blanks inside them survive.
  return std::string(Unquoted(TrimProfileBlanks(value)));
}

size_t ProfileLength(std::string_view text, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kAnsi) return text.size();
  const std::string utf8 = Utf8FromNarrow(text);
  // Counts the bytes that are not continuation bytes, one per character, the same measure
  // FirstUtf8Characters cuts by.
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

Status ReadIniFile(const std::string& path, IniDocument& document) {
  InputFile file;
  if (Status opened = file.OpenSystemPath(path, path); !opened.ok()) {
    // Only a missing file resets the document; other failures return with it untouched.
    if (!opened.IsNotFound()) return opened;
    document = IniDocument();
    return Status();
  }
  return ReadIniFile(file, document);
}

Status ReadIniFile(InputFile& file, IniDocument& document) {
  std::string bytes;
  // Not zeroed first: the read fills what is used.
  char block[1 << 16];
  // A short read is taken as the end of the file. `count` starts full so that the first read
  // happens, and a file of exactly 65536 bytes takes a second read that adds nothing.
  for (size_t count = sizeof block; count == sizeof block;) {
    if (Status read = file.Read(block, sizeof block, count); !read.ok()) return read;
    bytes.append(block, count);
  }
  IniDocument parsed = IniDocument::Parse(bytes);
  if (!parsed.problem().empty()) return Status::Error(file.shown_path(), parsed.problem());
  document = std::move(parsed);
  return Status();
}

Status WriteIniFile(const std::string& path, const IniDocument& document) {
  return ReplaceSingleFile(path, path, document.Serialize());
}

}  // namespace velomire
