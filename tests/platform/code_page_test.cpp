// Code page 1252, the program's 8-bit texts as the Linux build and the BBS's files take them, and
// the crossing to the widgets' Unicode: every byte and every UTF-16 unit against iconv's table.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "tests/platform/cp1252_iconv_table.h"

namespace velomire {
namespace {

// The bytes code page 1252 leaves undefined, which the program keeps as the C1 control of the
// same value so that every byte comes back unchanged.
constexpr unsigned char kUndefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// The character of every byte: iconv's, or the byte's own code where iconv has none.
std::u16string ExpectedCharacters() {
  std::u16string characters;
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t character = test::kIconvCp1252[byte];
    characters += character == test::kIconvUndefined ? static_cast<char16_t>(byte) : character;
  }
  return characters;
}

std::string AllBytes() {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  return all;
}

TEST(CodePageTest, IconvLeavesExactlyTheFiveBytesUndefined) {
  std::string undefined;
  for (int byte = 0; byte < 256; ++byte) {
    if (test::kIconvCp1252[byte] == test::kIconvUndefined) undefined += static_cast<char>(byte);
  }
  EXPECT_EQ(undefined, std::string(std::begin(kUndefined), std::end(kUndefined)));
}

TEST(CodePageTest, EveryByteBecomesItsCharacter) {
  const std::u16string expected = ExpectedCharacters();
  const std::u16string text = Utf16FromCp1252(AllBytes());
  ASSERT_EQ(text.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(static_cast<unsigned>(text[byte]), static_cast<unsigned>(expected[byte]))
        << "byte 0x" << std::hex << byte;
    EXPECT_EQ(Cp1252Character(static_cast<unsigned char>(byte)), char32_t{expected[byte]})
        << "byte 0x" << std::hex << byte;
  }
}

// Each of the 65536 units, lone surrogates included: a character of the table goes back to its
// byte, any other becomes "?" and is told.
TEST(CodePageTest, EveryUnitBecomesItsByteOrAToldQuestionMark) {
  const std::u16string characters = ExpectedCharacters();
  std::map<char16_t, char> bytes;
  for (int byte = 0; byte < 256; ++byte) bytes[characters[byte]] = static_cast<char>(byte);
  ASSERT_EQ(bytes.size(), 256u);
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    const auto found = bytes.find(static_cast<char16_t>(unit));
    bool lossy = false;
    const std::string converted =
        Cp1252FromUtf16(std::u16string(1, static_cast<char16_t>(unit)), lossy);
    if (found != bytes.end()) {
      EXPECT_EQ(converted, std::string(1, found->second)) << "U+" << std::hex << unit;
      EXPECT_FALSE(lossy) << "U+" << std::hex << unit;
    } else {
      EXPECT_EQ(converted, "?") << "U+" << std::hex << unit;
      EXPECT_TRUE(lossy) << "U+" << std::hex << unit;
    }
  }
}

TEST(CodePageTest, EveryByteComesBackUnchanged) {
  bool lossy = false;
  EXPECT_EQ(Cp1252FromUtf16(Utf16FromCp1252(AllBytes()), lossy), AllBytes());
  EXPECT_FALSE(lossy);
}

TEST(CodePageTest, CharactersTheCodePageLacksBecomeQuestionMarksAndAreTold) {
  bool lossy = false;
  EXPECT_EQ(Cp1252FromUtf16(u"Grüße € ☺ 😀 Ł", lossy), "Gr\xfc\xdf\x65 \x80 ? ? ?");
  EXPECT_TRUE(lossy);
  // A lone half of a pair is no character either.
  lossy = false;
  EXPECT_EQ(Cp1252FromUtf16(std::u16string(1, char16_t{0xD800}), lossy), "?");
  EXPECT_TRUE(lossy);
}

}  // namespace
}  // namespace velomire
