/*
 * Waits for activation, which the window system grants asynchronously, before handing over the
 * window.
 */
#include "tests/qt/window_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

namespace velomire::test {

std::unique_ptr<SetupWindow> ShowWindow(ProgramState& state, WindowHost& host) {
  auto window = std::make_unique<SetupWindow>(state, host);
  window->show();
  window->activateWindow();
  // A timeout fails the test yet still returns the window.
  EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  return window;
}

}  // namespace velomire::test
