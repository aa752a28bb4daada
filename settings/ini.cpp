#include "settings/ini.h"

#include <cerrno>
#include <cstdio>

#include "platform/replacement.h"
#include "platform/text.h"

namespace velomire {
namespace {

bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

// Sets `name` and returns true when `line` opens a section.
bool SectionHeader(std::string_view line, std::string_view& name) {
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
  name = TrimBlanks(trimmed.substr(1, trimmed.size() - 2));
  return true;
}

// Sets `key` and `value` and returns true when `line` is a key line.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  if (TrimBlanks(line).starts_with(';')) return false;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, equals));
  value = line.substr(equals + 1);
  return !key.empty();
}

std::string KeyValueLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value.substr(0, value.find('\n'));
  return line;
}

bool IsMissingFileError(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument document;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    document.lines_.emplace_back(line);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return document;
}

IniDocument::SectionSpan IniDocument::FindSection(std::string_view section) const {
  SectionSpan span{kNone, lines_.size()};
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (!SectionHeader(lines_[i], name)) continue;
    if (span.header != kNone) {
      span.end = i;
      break;
    }
    if (EqualsIgnoringAsciiCase(name, section)) span.header = i;
  }
  return span;
}

size_t IniDocument::FindKey(SectionSpan span, std::string_view key) const {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    std::string_view name;
    std::string_view value;
    if (KeyLine(lines_[i], name, value) && EqualsIgnoringAsciiCase(name, key)) return i;
  }
  return kNone;
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback, size_t buffer_size) const {
  std::string_view text = fallback;
  if (const SectionSpan span = FindSection(section); span.header != kNone) {
    if (const size_t line = FindKey(span, key); line != kNone) {
      std::string_view name;
      KeyLine(lines_[line], name, text);
    }
  }
  return std::string(text.substr(0, buffer_size == 0 ? 0 : buffer_size - 1));
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const SectionSpan span = FindSection(section);
  if (span.header == kNone) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(KeyValueLine(key, value));
    return;
  }
  if (const size_t line = FindKey(span, key); line != kNone) {
    lines_[line] = KeyValueLine(key, value);
    return;
  }
  size_t insert_at = span.end;
  while (insert_at > span.header + 1 && IsBlankLine(lines_[insert_at - 1])) --insert_at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), KeyValueLine(key, value));
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const SectionSpan span = FindSection(section);
  if (span.header == kNone) return entries;
  for (size_t i = span.header + 1; i < span.end; ++i) {
    std::string_view key;
    std::string_view value;
    if (!KeyLine(lines_[i], key, value) || FindKey(span, key) != i) continue;
    entries.emplace_back(key, value);
  }
  return entries;
}

std::string IniDocument::Serialize() const {
  std::string bytes;
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

Status ReadIniFile(const std::string& path, IniDocument& document) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error_number = errno;
    if (!IsMissingFileError(error_number)) return Status::FromErrno(path, error_number);
    document = IniDocument();
    return Status();
  }
  std::string bytes;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  // A directory opens on some systems and fails only here, with EISDIR.
  const bool failed = std::ferror(file) != 0;
  const int error_number = errno;
  std::fclose(file);
  if (failed) return Status::FromErrno(path, error_number != 0 ? error_number : EIO);
  document = IniDocument::Parse(bytes);
  return Status();
}

Status WriteIniFile(const std::string& path, const IniDocument& document) {
  return ReplaceSingleFile(path, path, document.Serialize());
}

}  // namespace velomire
