// Where the program looks for its settings on Windows: "velomir.INI" beside the executable,
// joined with a backslash, and a program in the root of a drive ("C:\") not doubling it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "platform/process.h"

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
  EXPECT_EQ(StartUp().SettingsPath, directory + "\\velomir.INI");
}

}  // namespace
}  // namespace velomire
