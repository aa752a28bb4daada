// A log file that several processes add to at once: each change is made whole under a lock on the
// file itself, so that two runs ending together both keep their lines and a trim never drops a
// line another run has just added. Windows only (kOnWindows): there the scheduled runs keep their
// record in it; elsewhere nothing defines ChangeLockedLog, so only a discarded branch may name it.
#pragma once

#include <functional>
#include <string>

#include "platform/status.h"

namespace velomire {

// Opens the file at `path` (creating it), waits up to `wait_ms` for its lock, and replaces its
// content `old` with `change(old)`: what only adds to `old` is written after it in one write,
// anything else rewrites the file from its start; then the lock goes. Fails naming `path` with the
// reason when it is a folder or read-only, when another program holds it open without sharing it
// or keeps it locked, or when it cannot be read or written; a failed write leaves the old content.
Status ChangeLockedLog(const std::string& path,
                       const std::function<std::string(const std::string&)>& change,
                       unsigned wait_ms);

}  // namespace velomire
