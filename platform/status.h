// The outcome of an operation that touches files: ok, or the file that failed and the system's
// reason. A file that does not exist is its own kind of failure, since for some files (the user
// file, the settings file) that is a normal state. Operations return it instead of throwing;
// callers turn it into an exit status or a message box.
#pragma once

#include <string>

namespace velomire {

class [[nodiscard]] Status {
 public:
  Status() = default;

  static Status Error(std::string path, std::string reason);
  // The reason is the system's text for the error number: on Windows that of the Windows error
  // behind it, as FormatMessage gives it. ENOENT, and ENOTDIR (a file where a directory of the
  // path should be), give a not-found status.
  static Status FromErrno(std::string path, int error_number);
#ifdef _WIN32
  // The reason is FormatMessage's text for the Windows error `error` (a GetLastError value); a
  // file or folder not found gives a not-found status.
  static Status FromWindowsError(std::string path, unsigned long error);
#endif

  bool ok() const { return code_ == Code::kOk; }
  // The file, or a directory on its way, does not exist.
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  // "path: reason", the form shown to the sysop.
  std::string ToString() const;

 private:
  enum class Code { kOk, kNotFound, kError };

  Status(Code code, std::string path, std::string reason);

  Code code_ = Code::kOk;
  std::string path_;
  std::string reason_;
};

}  // namespace velomire
