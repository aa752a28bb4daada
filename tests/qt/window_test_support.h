// What the window tests add to the shared setup-window helpers: a real window, shown and active.
#pragma once

#include <memory>

#include "app/program_state.h"
#include "app/window_host.h"
#include "tests/support/setup_support.h"
#include "views/qt/setup_window.h"

namespace velomire::test {

// A window on `state` with `host`, shown and active, as start-up leaves it.
std::unique_ptr<SetupWindow> ShowWindow(ProgramState& state, WindowHost& host);

}  // namespace velomire::test
