// The target's file operations on Windows: by path, the new file put in place with ReplaceFile,
// which keeps the old file's attributes, ACL and streams; a target another program holds open
// sharing write but not delete access is rewritten in place.
#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/native_path.h"
#include "platform/target_file.h"

namespace velomire {
namespace {

// Attributes a new file takes over from the one it replaces (ReplaceFile keeps them too).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

FileId IdOf(HANDLE handle, DWORD* links = nullptr) {
  BY_HANDLE_FILE_INFORMATION file{};
  if (!GetFileInformationByHandle(handle, &file)) return {};
  if (links != nullptr) *links = file.nNumberOfLinks;
  return {file.dwVolumeSerialNumber,
          (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow};
}

void CloseIfOpen(void*& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReadAll(HANDLE handle, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) return false;
    if (count == 0) return true;
    bytes.append(buffer, count);
  }
}

// Whether `sid` is the running user, or the owner this run gives the files it makes (for an
// administrator, often the Administrators group).
bool IsRunningUser(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool same = false;
  char buffer[256];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    same = EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid) != 0;
  }
  if (!same && GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &size)) {
    same = EqualSid(reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner, sid) != 0;
  }
  CloseHandle(token);
  return same;
}

// The account that owns `path`, as "DOMAIN\name"; whether it is the running user, an
// administrator or the system, whose links every run may follow.
bool IsTrustedOwner(const std::string& path, std::string& owner) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    owner = "an unknown account";
    return false;
  }
  char name[256], domain[256];
  DWORD name_size = sizeof name, domain_size = sizeof domain;
  SID_NAME_USE use;
  owner = LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use)
              ? std::string(domain) + "\\" + name
              : "an unknown account";
  const bool trusted = IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                       IsWellKnownSid(sid, WinLocalSystemSid) || IsRunningUser(sid);
  LocalFree(descriptor);
  return trusted;
}

// Whether the open file `handle` is owned by the running user; false where that cannot be told.
bool IsOwnFile(HANDLE handle) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool own = IsRunningUser(sid);
  LocalFree(descriptor);
  return own;
}

// A junction or symbolic link on the way to `path` (or `path` itself) that another account made.
// The separators are looked for in Unicode: a byte of "\\" may be the second of a character.
Status CheckLinks(const std::wstring& path, const std::string& shown) {
  // Past the root of the drive, each directory on the way and then the file.
  for (size_t end = path.find(L'\\', 3);; end = path.find(L'\\', end + 1)) {
    const std::wstring prefix = path.substr(0, end);
    const DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) break;
    std::string owner;
    const std::string narrow = NarrowName(prefix);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !IsTrustedOwner(narrow, owner)) {
      return Status::Error(shown, narrow + " is a link made by " + owner +
                                      "; this run does not follow it: run as " + owner +
                                      ", or make an administrator the link's owner");
    }
    if (end == std::wstring::npos) break;
  }
  return Status();
}

}  // namespace

int LastWindowsError() {
  const DWORD error = GetLastError();
  _doserrno = static_cast<int>(error);
  return ErrnoOf(error);
}

bool IdOfPath(const std::string& path, FileId& id) {
  HANDLE handle = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  id = IdOf(handle);
  CloseHandle(handle);
  return true;
}

TargetFile::TargetFile(TargetFile&& other) noexcept { *this = std::move(other); }

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
  if (this == &other) return *this;
  RemoveTemporary();
  CloseIfOpen(file_);
  shown_ = std::move(other.shown_);
  name_ = std::move(other.name_);
  facts_ = other.facts_;
  directory_id_ = other.directory_id_;
  made_ = other.made_;
  in_place_ = other.in_place_;
  temporary_ = std::exchange(other.temporary_, {});
  old_content_ = std::move(other.old_content_);
  directory_ = std::move(other.directory_);
  file_ = std::exchange(other.file_, nullptr);
  temporary_handle_ = std::exchange(other.temporary_handle_, nullptr);
  attributes_ = other.attributes_;
  return *this;
}

TargetFile::~TargetFile() {
  RemoveTemporary();
  CloseIfOpen(file_);
}

bool TargetFile::HoldsFolderOf(const std::string&) const { return false; }

Status TargetFile::OpenFolder(const std::string& path, const std::string& shown,
                              const TargetFile*) {
  shown_ = shown;
  if (path.empty()) return Fail(ENOENT);
  const std::wstring native = NativePath(path).native();
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length =
      native.empty() ? 0 : GetFullPathNameW(native.c_str(), MAX_PATH * 4, buffer, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) return Fail(ENOENT);
  const std::wstring wide(buffer, length);
  const size_t separator = wide.find_last_of(L'\\');
  if (separator == std::wstring::npos || separator + 1 == wide.size()) return Fail(EISDIR);
  if (Status links = CheckLinks(wide, shown); !links.ok()) return links;
  name_ = NarrowName(wide.substr(separator + 1));
  directory_ = NarrowName(wide.substr(0, separator + 1));
  if (!IdOfPath(directory_, directory_id_)) return Fail(LastWindowsError());
  return Status();
}

Status TargetFile::OpenFile() {
  const std::string whole = directory_ + name_;
  const char* full = whole.c_str();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(full, GetFileExInfoStandard, &data)) {
    return LastWindowsError() == ENOENT ? Status() : Fail(LastWindowsError());
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Fail(EISDIR);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return Status::Error(shown_, "not a regular file");
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Status::Error(shown_, "the file is read-only");
  }
  if ((std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow) > kLargestTarget) {
    return Status::Error(shown_, "larger than 16 MiB, which no file this program writes is");
  }
  attributes_ = data.dwFileAttributes;
  // How another program that holds the file open lets it be replaced: by a rename when it shares
  // delete access (or nobody holds it), in place when it shares write access only.
  HANDLE probe =
      CreateFileA(full, DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
  } else {
    in_place_ = GetLastError() == ERROR_SHARING_VIOLATION;
  }
  // Opened for writing only to be rewritten: a reader that shares no write access still lets the
  // file be replaced when it shares delete access.
  const DWORD access = in_place_ ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file =
      CreateFileA(full, access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Held open by a program that shares neither delete nor write access.
    if (LastWindowsError() == EBUSY) return Status::Error(shown_, "in use by another program");
    return Fail(LastWindowsError());
  }
  file_ = file;
  // A character device (NUL, CON) has no file type of disk.
  if (GetFileType(file) != FILE_TYPE_DISK) return Status::Error(shown_, "not a regular file");
  DWORD links = 1;
  facts_ = {true, IdOf(file, &links), links};
  if (!ReadAll(file, old_content_)) return Fail(LastWindowsError());
  if (old_content_.size() > kLargestTarget) {
    return Status::Error(shown_, "larger than 16 MiB, which no file this program writes is");
  }
  if (!in_place_) CloseIfOpen(file_);
  return Status();
}

Status TargetFile::CreateTemporary() {
  constexpr int kAttempts = 16;
  const DWORD attributes = attributes_ & kKeptAttributes;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = TemporaryNameFor(name_);
    handle = CreateFileA((directory_ + temporary_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && LastWindowsError() != EEXIST) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastWindowsError();
    temporary_.clear();
    return Fail(error);
  }
  temporary_handle_ = handle;
  return Status();
}

Status TargetFile::DropTemporary(int error) {
  RemoveTemporary();
  return Fail(error);
}

Status TargetFile::WriteTemporary(std::string_view bytes) {
  if (Status made = CreateTemporary(); !made.ok()) return made;
  if (!WriteAll(temporary_handle_, bytes)) return DropTemporary(LastWindowsError());
  return Status();
}

Status TargetFile::SyncTemporary() {
  if (!FlushFileBuffers(temporary_handle_)) return DropTemporary(LastWindowsError());
  CloseIfOpen(temporary_handle_);
  return Status();
}

Status TargetFile::MoveIntoPlace() {
  const std::string target = directory_ + name_;
  const std::string from = directory_ + temporary_;
  const bool moved = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES
                         ? ReplaceFileA(target.c_str(), from.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                         : MoveFileExA(from.c_str(), target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!moved) return Fail(LastWindowsError());
  temporary_.clear();
  if (!facts_.exists) made_ = CurrentId();
  return Status();
}

void TargetFile::RemoveTemporary() {
  CloseIfOpen(temporary_handle_);
  if (!temporary_.empty()) (void)RemoveName(temporary_);
  temporary_.clear();
}

bool TargetFile::RemoveName(const std::string& name) {
  return DeleteFileA((directory_ + name).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool TargetFile::FoundFile(FileId& id) const { return IdOfPath(directory_ + name_, id); }

FileId TargetFile::CurrentId() const {
  FileId id;
  return IdOfPath(directory_ + name_, id) ? id : FileId();
}

Status TargetFile::Rewrite(std::string_view bytes) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) || !WriteAll(file_, bytes) ||
      !SetEndOfFile(file_) || !FlushFileBuffers(file_)) {
    return Fail(LastWindowsError());
  }
  return Status();
}

// Kept in memory from when the file was looked at.
Status TargetFile::ReadOldContent(std::string& bytes) const {
  bytes = old_content_;
  return Status();
}

// ReplaceFile and MoveFileEx with write-through leave nothing to sync.
Status TargetFile::SyncFolder() { return Status(); }

std::vector<std::string> TargetFile::RemoveLeftovers(const std::vector<FileId>& spared) {
  std::vector<std::string> names, failed;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((directory_ + "*.vlm-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return failed;
  do {
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & skipped) == 0 && IsTemporaryName(found.cFileName)) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& name : names) {
    // Opened without following a link, so that the owner and id are of the file the name holds.
    HANDLE file =
        CreateFileA((directory_ + name).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD links = 0;
    const FileId id = IdOf(file, &links);
    // Another account's leftover is its own to remove, as on POSIX systems.
    const bool ours = links == 1 && IsOwnFile(file) &&
                      std::find(spared.begin(), spared.end(), id) == spared.end();
    CloseHandle(file);
    if (ours && !RemoveName(name)) failed.push_back(name);
  }
  return failed;
}

}  // namespace velomire
