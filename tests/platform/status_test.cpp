// The reasons a failed open gives the sysop: the system's own words for the error, which on
// Windows are those FormatMessage gives for the Windows error behind it.
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#endif

#include "platform/input_file.h"
#include "platform/paths.h"
#include "platform/replacement.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

using test::TempDir;

#ifdef _WIN32
// The width mask keeps the message's own line breaks out and can leave a blank at the end, which
// the loop below cuts so that the text compares equal to a reason. Inserts stay unexpanded because
// no arguments are passed. If the call fails, length is 0 and the result is empty.
std::string SystemText(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text, sizeof text, nullptr);
  std::string line(text, length);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
#endif

std::string ReasonForOpening(const std::string& path) {
  InputFile file;
  return file.Open(PathRules(), path).reason();
}

TEST(StatusTest, AMissingFileIsToldInTheSystemsOwnWords) {
  TempDir dir;
#ifdef _WIN32
  const std::string expected = SystemText(ERROR_FILE_NOT_FOUND);
#else
  const std::string expected = std::strerror(ENOENT);
#endif
  // Without this check, an empty expected text would match an equally empty reason.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReasonForOpening(dir.At("absent")), expected);
}

#ifdef _WIN32
TEST(StatusTest, AFileAnotherProgramHoldsIsToldAsTheSystemTellsIt) {
  TempDir dir;
  const std::string path = dir.Write("held", "x");
  // Share mode 0 refuses every other open while this handle lives, even one from the same process.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string reason = ReasonForOpening(path);
  // The handle is closed before the checks, so the file is no longer held when the folder is
  // cleaned up.
  CloseHandle(held);
  EXPECT_EQ(reason, SystemText(ERROR_SHARING_VIOLATION));
  // The C runtime folds a sharing violation into EACCES, whose own text would speak of permission
  // instead.
  EXPECT_NE(reason, std::strerror(EACCES));
}

TEST(StatusTest, AScreenNameWindowsRefusesIsToldInWindowsWords) {
  TempDir dir;
  // Windows reserves '<' and does not allow it in a file name.
  const Status replaced = ReplaceSingleFile(dir.At("bad<name"), "bad<name", "x");
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.reason(), SystemText(ERROR_INVALID_NAME));
}

TEST(StatusTest, AWindowsErrorLeftFromAnEarlierFailureIsNotBelieved) {
  // A sharing violation does not fit ENOENT, so the errno decides the reason here.
  _doserrno = ERROR_SHARING_VIOLATION;
  EXPECT_EQ(Status::FromErrno("x", ENOENT).reason(), SystemText(ERROR_FILE_NOT_FOUND));
  _doserrno = ERROR_SHARING_VIOLATION;
  EXPECT_EQ(Status::FromErrno("x", EACCES).reason(), SystemText(ERROR_SHARING_VIOLATION));
  // _doserrno is not set again before this call, so the same EACCES now gives plain access denied:
  // the call above must have used up the value.
  EXPECT_EQ(Status::FromErrno("x", EACCES).reason(), SystemText(ERROR_ACCESS_DENIED));
}
#endif

}  // namespace
}  // namespace velomire
