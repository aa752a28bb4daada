// The outcome of an operation that touches files: either ok, or the file that failed and the
// system's reason. Operations return it instead of throwing; callers turn it into an exit status
// or a message box.
#pragma once

#include <string>

namespace velomire {

class [[nodiscard]] Status {
 public:
  Status() = default;

  static Status Error(std::string path, std::string reason);
  // The reason is the system's text for the error number.
  static Status FromErrno(std::string path, int error_number);

  bool ok() const { return !failed_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  // "path: reason", the form shown to the sysop.
  std::string ToString() const;

 private:
  bool failed_ = false;
  std::string path_;
  std::string reason_;
};

}  // namespace velomire
