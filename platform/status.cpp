#include "platform/status.h"

#include <cstring>

namespace velomire {

Status Status::Error(std::string path, std::string reason) {
  Status status;
  status.failed_ = true;
  status.path_ = std::move(path);
  status.reason_ = std::move(reason);
  return status;
}

Status Status::FromErrno(std::string path, int error_number) {
  return Error(std::move(path), std::strerror(error_number));
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  return path_ + ": " + reason_;
}

}  // namespace velomire
