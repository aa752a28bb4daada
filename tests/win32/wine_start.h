// Starting a program from a test that runs under Wine, which under load now and then fails to
// start one at all. Such a start is told from one where the program ran and failed, and only it
// is made again, up to the number of starts cmake/wine-run.sh gives the programs it runs.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace velomire::win32 {

// A visible top-level window of `process` of class `window_class`, or of any class when empty.
inline HWND FindWindowOf(DWORD process, const std::string& window_class = {}) {
  struct Search {
    DWORD process;
    const std::string& window_class;
    HWND found;
  } search{process, window_class, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != wanted.process || !IsWindowVisible(window)) return TRUE;
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if (!wanted.window_class.empty() && wanted.window_class != name) return TRUE;
        wanted.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What one start came to: a window of the process came up, the process ended first, or it was
// still starting when the wait ran out.
struct StartResult {
  bool created = false;  // CreateProcess made the process.
  DWORD error = 0;       // Why it did not.
  bool ended = false;    // The process ended before any window of its own was up,
  DWORD status = 0;      // with this exit status.
};

// Whether Wine, not the program, failed the start: CreateProcess failed for a program file that
// is there, or the process ended without a window with one of the system's statuses (0xC0000000
// and above, such as the loader's "library not found"), which no exit of the program gives. A
// crash of the program before its first window looks the same; it crashes again on every start
// and so still fails, on the last.
constexpr bool WineFailedToStart(const StartResult& result) {
  return !result.created || (result.ended && result.status >= 0xC0000000);
}

inline std::string Describe(const StartResult& result) {
  char text[96];
  if (!result.created) {
    std::snprintf(text, sizeof text, "CreateProcess failed with error %lu", result.error);
  } else if (result.ended) {
    std::snprintf(text, sizeof text, "it ended with status 0x%lx before any window", result.status);
  } else {
    std::snprintf(text, sizeof text, "it runs");
  }
  return text;
}

// The starts cmake/wine-run.sh allows, which it hands to the programs it runs; one without it.
inline int StartsAllowed() {
  const char* starts = std::getenv("VELOMIRE_WINE_STARTS");
  return starts == nullptr ? 1 : std::max(1, std::atoi(starts));
}

// A program started by StartProgram and what its last start came to.
struct StartedProgram {
  PROCESS_INFORMATION process{};  // Empty when the last CreateProcess failed.
  StartResult last;
  int starts = 0;
};

// Waits for a window of the started process, or for its end, for up to `limit`.
inline StartResult AwaitStart(const PROCESS_INFORMATION& process, std::chrono::milliseconds limit) {
  StartResult result;
  result.created = true;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Returns once the program waits for input (its window is up by then) or has ended.
  WaitForInputIdle(process.hProcess, static_cast<DWORD>(limit.count()));
  while (FindWindowOf(process.dwProcessId) == nullptr) {
    // The wait on the process's end paces the look for its window.
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      result.ended = true;
      GetExitCodeProcess(process.hProcess, &result.status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) break;
  }
  return result;
}

// Starts a program with `create`, which calls CreateProcess for it, again after each start that
// Wine failed, announcing it on standard error, for `starts` starts at most. `name` names the
// program in that line.
inline StartedProgram StartProgram(const std::function<BOOL(PROCESS_INFORMATION&)>& create,
                                   const std::string& name, int starts = StartsAllowed(),
                                   std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  StartedProgram started;
  for (;;) {
    ++started.starts;
    started.process = {};
    started.last = {};
    if (create(started.process)) {
      started.last = AwaitStart(started.process, limit);
    } else {
      started.last.error = GetLastError();
      started.process = {};
    }
    if (!WineFailedToStart(started.last) || started.starts >= starts) return started;
    std::fprintf(stderr, "wine-start: retrying: Wine did not start %s (%s)\n", name.c_str(),
                 Describe(started.last).c_str());
    std::fflush(stderr);
    if (started.last.created) {
      CloseHandle(started.process.hProcess);
      CloseHandle(started.process.hThread);
    }
  }
}

}  // namespace velomire::win32
