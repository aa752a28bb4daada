// The record of the unattended runs on Windows, where a scheduled task keeps no standard error:
// one line a run in "velomire.log" beside the settings file, the oldest lines dropped once the
// file would outgrow its bound. Runs that end together take turns on the file's lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/generation.h"
#include "platform/status.h"

namespace velomire {

inline constexpr char kRunLogName[] = "velomire.log";
// The log keeps at most this many bytes of whole lines.
inline constexpr size_t kRunLogLimit = 64 * 1024;

// The local date and time, then "wrote N screens, M birthdays" and the warnings when `written`,
// or else the line that says why nothing was written (`said`).
std::string RunRecord(const GeneratedScreens& generated, bool written,
                      const std::vector<std::string>& said);

// `log` with `record` added as its last line (CR LF), without its oldest lines as far as needed
// to stay within `limit` bytes.
std::string WithRecord(std::string log, const std::string& record, size_t limit = kRunLogLimit);

// How long a run waits for another to finish with the log, in milliseconds.
inline constexpr unsigned kRunLogWaitMs = 10000;

// On Windows, adds the record of a run (RunRecord of `generated`, `written` and `said`, its
// control bytes shown as on standard error) to the log beside the settings file at
// `settings_path` (beside the program when there is no such file, and nowhere when the program's
// folder has a name the code page cannot hold), trimming it under the same lock; fails naming the
// log when the record could not be kept. Elsewhere a run's record is what it says on standard
// error, which cron mails and the journal keeps: nothing is done.
Status KeepRunRecord(const std::string& settings_path, const GeneratedScreens& generated,
                     bool written, std::vector<std::string> said);

}  // namespace velomire
