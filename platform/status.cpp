#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace velomire {

Status::Status(Code code, std::string path, std::string reason)
    : code_(code), path_(std::move(path)), reason_(std::move(reason)) {}

Status Status::Error(std::string path, std::string reason) {
  return Status(Code::kError, std::move(path), std::move(reason));
}

Status Status::FromErrno(std::string path, int error_number) {
  const Code code =
      error_number == ENOENT || error_number == ENOTDIR ? Code::kNotFound : Code::kError;
  return Status(code, std::move(path), std::strerror(error_number));
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  return path_ + ": " + reason_;
}

}  // namespace velomire
