// Where the program looks for its settings on Windows: "velomir.INI" beside the executable,
// joined with a backslash, and a program in the root of a drive ("C:\") not doubling it; a
// folder whose name the ANSI code page cannot hold stops the unattended run with a clear line.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "platform/process.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

TEST(JoinPathTest, JoinsWithOneBackslash) {
  const struct {
    const char* directory;
    const char* joined;
  } cases[] = {
      {"C:\\", "C:\\velomir.INI"},
      {"C:\\BBS", "C:\\BBS\\velomir.INI"},
      {"C:\\BBS\\", "C:\\BBS\\velomir.INI"},
      {"C:/BBS/", "C:/BBS/velomir.INI"},
      {"\\\\server\\share\\bbs", "\\\\server\\share\\bbs\\velomir.INI"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.directory, "velomir.INI"), c.joined);
}

TEST(ExecutableDirectoryTest, IsTheDirectoryHoldingThisProgram) {
  std::string directory;
  ASSERT_TRUE(ExecutableDirectory(directory).ok());
  ASSERT_GE(directory.size(), 3u) << directory;
  EXPECT_EQ(directory[1], ':') << directory;
  EXPECT_NE(directory.back(), '\\') << directory;
  EXPECT_TRUE(std::filesystem::exists(directory + "\\settings_path_test.exe")) << directory;
}

TEST(StartUpTest, SettingsPathIsBesideTheExecutable) {
  std::string directory;
  ASSERT_TRUE(ExecutableDirectory(directory).ok());
  EXPECT_EQ(StartUp(ChooseSettingsFile("")).SettingsPath, directory + "\\velomir.INI");
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

// Runs `program` with "/W", its standard error going to `error_file`; gives its exit status.
DWORD RunUnattendedProgram(const std::wstring& program, const std::wstring& error_file) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE error = CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = error;
  std::wstring command = L"\"" + program + L"\" /W";
  PROCESS_INFORMATION process{};
  DWORD status = 255;
  if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(error);
  return status;
}

// Its 8-bit name would hold "?" where the Cyrillic letters stand, which names no folder at all.
TEST(StartUpTest, FolderTheCodePageCannotNameStopsTheRunSayingSo) {
  const test::TempDir dir;
  const std::wstring folder = Wide(dir.path()) + L"\\\u041f\u0440\u0438";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring program = folder + L"\\velomire.exe";
  ASSERT_TRUE(CopyFileW(Wide(VELOMIRE_EXECUTABLE).c_str(), program.c_str(), FALSE));
  const std::wstring error_file = Wide(dir.At("error.txt"));
  EXPECT_EQ(RunUnattendedProgram(program, error_file), 1u);
  const std::string error = test::ReadFile(dir.At("error.txt"));
  EXPECT_NE(error.find("the program's folder has a name that the ANSI code page cannot hold"),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  DeleteFileW(program.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace velomire
