// The Windows path rules: a relative path taken from the settings file's folder as Windows takes
// one from its working folder, every other form left as it is; and folder and name told apart by
// character, not by byte, in a double-byte code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/native_path.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace velomire {
namespace {

TEST(WindowsPathRules, ARelativePathIsTakenFromTheSettingsFolder) {
  const PathRules rules({}, "C:\\VELOMIRE");
  const struct {
    const char* path;
    const char* system_path;
  } cases[] = {
      {"HELLO1", "C:\\VELOMIRE\\HELLO1"},
      {"SCREEN\\HELLO1", "C:\\VELOMIRE\\SCREEN\\HELLO1"},
      {"..\\TARQUEL\\TARQUEL.DAT", "C:\\VELOMIRE\\..\\TARQUEL\\TARQUEL.DAT"},
      {"\\TARQUEL\\BLT\\BDAY", "C:\\TARQUEL\\BLT\\BDAY"},
      {"C:HELLO1", "C:\\VELOMIRE\\HELLO1"},
      {"D:HELLO1", "D:HELLO1"},
      {"c:\\tarquel\\screen\\hello1", "c:\\tarquel\\screen\\hello1"},
      {"D:/BBS/HELLO1", "D:/BBS/HELLO1"},
      {"\\\\server\\bbs\\HELLO1", "\\\\server\\bbs\\HELLO1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string system_path;
    ASSERT_TRUE(rules.Resolve(c.path, system_path).ok()) << c.path;
    EXPECT_EQ(system_path, c.system_path) << c.path;
  }
}

TEST(WindowsPathRules, APathFromTheRootIsOnTheSettingsFoldersShare) {
  const PathRules rules({}, "\\\\server\\bbs\\VELOMIRE");
  std::string system_path;
  ASSERT_TRUE(rules.Resolve("\\TARQUEL\\HELLO1", system_path).ok());
  EXPECT_EQ(system_path, "\\\\server\\bbs\\TARQUEL\\HELLO1");
  ASSERT_TRUE(rules.Resolve("HELLO1", system_path).ok());
  EXPECT_EQ(system_path, "\\\\server\\bbs\\VELOMIRE\\HELLO1");
}

TEST(WindowsPathRules, WithoutASettingsFolderAPathStaysAsItIs) {
  std::string system_path;
  ASSERT_TRUE(PathRules().Resolve("SCREEN\\HELLO1", system_path).ok());
  EXPECT_EQ(system_path, "SCREEN\\HELLO1");
  const Status nul = PathRules().Resolve(std::string("HELLO1\0X", 8), system_path);
  EXPECT_FALSE(nul.ok());
}

// Code page 932: 表 is 0x95 0x5C, 能 0x94 0x5C, and 示 0x8E 0xA6. A lead byte at the end of a
// path is no text of the code page.
TEST(WindowsPathRules, ADoubleByteCharacterEndingInTheByteOfABackslashIsNoSeparator) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932, not " << GetACP();
  const std::string folder = "C:\\\x94\x5C";                 // C:\能
  const std::string screen = folder + "\\\x95\x5C\x8E\xA6";  // C:\能\表示
  EXPECT_EQ(ParentFolder(screen), folder);
  EXPECT_EQ(JoinPath(folder, "velomir.INI"), folder + "\\velomir.INI");
  EXPECT_EQ(NativePath(screen).filename().native(), L"\u8868\u793a");
  std::string system_path;
  ASSERT_TRUE(PathRules({}, folder).Resolve("\x95\x5C", system_path).ok());
  EXPECT_EQ(system_path, folder + "\\\x95\x5C");
  const Status broken = PathRules({}, folder).Resolve("HELLO\x95", system_path);
  EXPECT_FALSE(broken.ok());
  EXPECT_NE(broken.reason().find("932"), std::string::npos) << broken.reason();
}

}  // namespace
}  // namespace velomire
