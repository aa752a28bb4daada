/*
 * Checks that joining a folder and a name leaves one slash between them, and that the reported
 * program folder matches the kernel's /proc/self/exe link.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velomire {
namespace {

TEST(JoinPathTest, AddsOneSeparator) {
  EXPECT_EQ(JoinPath("/opt/velomire", "velomir.INI"), "/opt/velomire/velomir.INI");
  EXPECT_EQ(JoinPath("/opt/velomire/", "velomir.INI"), "/opt/velomire/velomir.INI");
  // The root's only slash already serves as the separator.
  EXPECT_EQ(JoinPath("/", "velomir.INI"), "/velomir.INI");
  EXPECT_EQ(JoinPath(".", "velomir.INI"), "./velomir.INI");
}

TEST(ExecutableDirectoryTest, HoldsTheRunningProgram) {
  namespace fs = std::filesystem;
  std::string directory;
  ASSERT_TRUE(ExecutableDirectory(directory).ok());
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(directory, program.parent_path().string());
  EXPECT_NE(directory.back(), '/');
  // Compares the files themselves, so the joined path must lead to the running binary.
  EXPECT_TRUE(fs::equivalent(JoinPath(directory, program.filename().string()), program));
}

}  // namespace
}  // namespace velomire
