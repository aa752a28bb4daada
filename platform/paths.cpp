#include "platform/paths.h"

#include "platform/native_path.h"
#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#endif

namespace velomire {

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

char DriveLetter(std::string_view text) { return AsciiUpper(text.substr(0, 1)).front(); }

#ifdef _WIN32

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t UpperLetter(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

// The drive of a folder ("C:" of "C:\VELOMIRE"), or its share ("\\server\bbs").
std::wstring RootOf(const std::wstring& folder) {
  if (folder.size() >= 2 && folder[1] == L':') return folder.substr(0, 2);
  const size_t server_end = folder.find_first_of(L"\\/", 2);
  const size_t share_end =
      server_end == std::wstring::npos ? server_end : folder.find_first_of(L"\\/", server_end + 1);
  return folder.substr(0, share_end);
}

// `path` as Windows reads it with `folder` as its working folder: "C:\X" and "\\server\bbs\X"
// are whole; "\X" is on the folder's drive; "C:X" is below the folder when that is on C:, and in
// drive C:'s own working folder otherwise; any other path is below the folder.
std::wstring FromFolder(const std::wstring& folder, const std::wstring& path) {
  if (IsSeparator(path[0])) {
    return path.size() > 1 && IsSeparator(path[1]) ? path : RootOf(folder) + path;
  }
  std::wstring below = path;
  if (path.size() >= 2 && path[1] == L':') {
    if (path.size() >= 3 && IsSeparator(path[2])) return path;
    const bool same_drive =
        folder.size() >= 2 && folder[1] == L':' && UpperLetter(folder[0]) == UpperLetter(path[0]);
    if (!same_drive) return path;
    below = path.substr(2);
  }
  if (below.empty()) return folder;
  return IsSeparator(folder.back()) ? folder + below : folder + L'\\' + below;
}

}  // namespace

std::string MappedFolder(std::string_view entry, const std::string&) {
  return std::string(TrimBlanks(entry));
}

std::string HomeFolder() { return ""; }

Status PathRules::Resolve(std::string_view path, std::string& system_path, const Look&) const {
  if (path.find('\0') != std::string_view::npos) {
    return Status::Error(std::string(path), "the path contains a NUL byte");
  }
  system_path.assign(path);
  if (path.empty()) return Status();
  const std::filesystem::path native = NativePath(path);
  if (native.empty()) {
    return Status::Error(std::string(path),
                         "the path is not text of the ANSI code page " + std::to_string(GetACP()));
  }
  if (settings_folder_.empty()) return Status();
  system_path = NarrowName(FromFolder(NativePath(settings_folder_).native(), native.native()));
  return Status();
}

std::string PathRules::DriveMapFault(std::string_view) const { return ""; }

#else

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string NotMappedReason(char drive) {
  return "drive " + std::string(1, drive) + ": is not mapped in the [Drives] section";
}

// Windows ignores a name's trailing blanks and dots: "USERS.DAT   " and "BDAY." are USERS.DAT
// and BDAY. The BBS writes line 20 of its configuration padded with blanks.
std::string_view TrimName(std::string_view component) {
  const size_t end = component.find_last_not_of(" .");
  return end == std::string_view::npos ? std::string_view() : component.substr(0, end + 1);
}

std::string Join(std::string path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool IsThere(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// The entry of `directory` that `name` stands for, `path` being the two joined: `name` itself
// when it exists, else the first in byte order of the entries that equal it without regard to
// ASCII case.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name,
                                     const std::string& path) {
  if (IsThere(path)) return std::string(name);
  std::error_code error;
  std::optional<std::string> found;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (entry == name) return entry;
    if (EqualsIgnoringAsciiCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return found;
}

// A system path built one DOS component at a time below `top` ("" for the working directory,
// "/" or a drive's directory). Only the leading components that exist are looked up: below a
// missing one there is nothing to list. Each lookup goes through `found`, so that the folders
// of the paths of one generation are each looked up once.
class PathBuilder {
 public:
  PathBuilder(std::string top, PathRules::FoundEntries& found)
      : path_(std::move(top)), relative_(path_.empty()), found_(found) {}

  void Add(std::string_view component) {
    if (component == "..") {
      GoUp();
      return;
    }
    const std::string_view name = TrimName(component);
    if (name.empty()) return;
    if (existing_ == components_.size()) {
      if (const std::optional<std::string>& entry = Find(name)) {
        Push(*entry);
        ++existing_;
        return;
      }
    }
    Push(name);
  }

  // Adds `components` at once, where none is "..", the leading names already found were found as
  // written, and the rest are there as written: one look (`look`, or the system's) at the whole
  // path in place of one for each name. Each name is then the entry of that name, as Add would
  // have found it. False, adding nothing, otherwise.
  bool AddAllWhereThere(const std::vector<std::string_view>& components,
                        const PathRules::Look& look) {
    std::vector<std::string_view> names;
    for (const std::string_view component : components) {
      if (component == "..") return false;
      if (const std::string_view name = TrimName(component); !name.empty()) names.push_back(name);
    }
    if (names.empty()) return false;
    std::string whole = Text();
    size_t known = 0;
    for (; known < names.size(); ++known) {
      const auto found = found_.find(Join(whole, names[known]));
      if (found == found_.end()) break;
      if (found->second != names[known]) return false;
      whole = Join(std::move(whole), names[known]);
    }
    for (size_t i = known; i < names.size(); ++i) whole = Join(std::move(whole), names[i]);
    if (known < names.size() && !(look ? look(whole) : IsThere(whole))) return false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i >= known) found_.emplace(Join(Text(), names[i]), std::string(names[i]));
      Push(names[i]);
      ++existing_;
    }
    return true;
  }

  std::string Text() const { return path_.empty() ? "." : path_; }

 private:
  // (cppcheck does not see the members read through components_.back().)
  struct Component {
    // cppcheck-suppress unusedStructMember
    size_t start;  // where the path ended before it
    // cppcheck-suppress unusedStructMember
    bool parent;  // ".."
  };

  const std::optional<std::string>& Find(std::string_view name) {
    std::string directory = Text();
    std::string path = Join(directory, name);
    if (const auto known = found_.find(path); known != found_.end()) return known->second;
    std::optional<std::string> entry = FindEntry(directory, name, path);
    return found_.emplace(std::move(path), std::move(entry)).first->second;
  }

  void Push(std::string_view name) {
    components_.push_back({path_.size(), name == ".."});
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += name;
  }

  void GoUp() {
    if (!components_.empty() && !components_.back().parent) {
      path_.resize(components_.back().start);
      components_.pop_back();
      existing_ = std::min(existing_, components_.size());
    } else if (relative_) {
      // A relative path may climb above the working directory, whose parents all exist.
      if (existing_ == components_.size()) ++existing_;
      Push("..");
    }
  }

  std::string path_;
  const bool relative_;
  PathRules::FoundEntries& found_;
  std::vector<Component> components_;
  size_t existing_ = 0;
};

}  // namespace

std::string HomeFolder() {
  // The shell's "~": $HOME first, so that an account's own setting (and a test's) counts.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // One thread at start-up: getpwuid's shared result is read at once.
  // cppcheck-suppress getpwuidCalled
  const passwd* account = getpwuid(geteuid());
  return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

std::string MappedFolder(std::string_view entry, const std::string& settings_folder) {
  const std::string_view folder = TrimBlanks(entry);
  if (folder.empty() || folder.front() == '/') return std::string(folder);
  if (folder == "~" || folder.starts_with("~/")) {
    return HomeFolder() + std::string(folder.substr(1));
  }
  return Join(settings_folder, folder);
}

std::string PathRules::DriveMapFault(std::string_view path) const {
  if (!HasDriveLetter(path)) return "";
  const char drive = DriveLetter(path);
  const auto mapped = drives_.find(drive);
  if (mapped == drives_.end() || mapped->second.empty()) return NotMappedReason(drive);
  std::error_code error;
  if (fs::is_directory(mapped->second, error)) return "";
  const bool exists = fs::exists(mapped->second, error);
  return std::string(1, drive) + ": is " + mapped->second +
         (exists ? ", which is not a folder" : ", which does not exist");
}

Status PathRules::Resolve(std::string_view path, std::string& system_path, const Look& look) const {
  if (path.find('\0') != std::string_view::npos) {
    return Status::Error(std::string(path), "the path contains a NUL byte");
  }
  if (path.empty()) {
    system_path.clear();
    return Status();
  }
  if (const auto known = resolved_.find(path); known != resolved_.end()) {
    system_path = known->second;
    return Status();
  }
  const std::string_view given = path;
  std::string top;
  if (HasDriveLetter(path)) {
    const char drive = DriveLetter(path);
    const auto mapped = drives_.find(drive);
    if (mapped == drives_.end() || mapped->second.empty()) {
      return Status::Error(std::string(path), NotMappedReason(drive));
    }
    top = mapped->second;
    path.remove_prefix(2);
  } else if (IsSeparator(path.front())) {
    top = "/";
  }
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const size_t end = std::find_if(path.begin(), path.end(), IsSeparator) - path.begin();
    components.push_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  PathBuilder builder(std::move(top), found_);
  if (!builder.AddAllWhereThere(components, look)) {
    for (const std::string_view component : components) builder.Add(component);
  }
  system_path = builder.Text();
  resolved_.emplace(given, system_path);
  return Status();
}

#endif

}  // namespace velomire
