// Code page 1252, the program's 8-bit texts as the Linux build and the BBS's files take them, and
// the crossing to the widgets' Unicode.
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace velomire {
namespace {

TEST(CodePageTest, EveryByteComesBackUnchanged) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::u16string text = Utf16FromCp1252(all);
  EXPECT_EQ(text.size(), 256u);
  bool lossy = false;
  EXPECT_EQ(Cp1252FromUtf16(text, lossy), all);
  EXPECT_FALSE(lossy);
}

TEST(CodePageTest, BytesBecomeTheirWindowsCharacters) {
  struct Case {
    char byte;
    char16_t character;
  };
  for (const Case& c : {Case{'A', u'A'}, Case{'\x80', u'\u20ac'}, Case{'\x81', u'\u0081'},
                        Case{'\x8a', u'\u0160'}, Case{'\x9f', u'\u0178'}, Case{'\xa0', u'\u00a0'},
                        Case{'\xe9', u'\u00e9'}, Case{'\xff', u'\u00ff'}}) {
    EXPECT_EQ(Utf16FromCp1252(std::string(1, c.byte)), std::u16string(1, c.character))
        << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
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
