// The crossing between the program's ANSI bytes and the widgets' text.
#include <gtest/gtest.h>

#include "app/window/ansi_text.h"

namespace velomire {
namespace {

TEST(AnsiTextTest, EveryByteComesBackUnchanged) {
  std::string all;
  // The counter is an int because an eight-bit one could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const QString text = DecodeAnsi(all);
  EXPECT_EQ(text.size(), 256);
  EXPECT_EQ(EncodeAnsi(text), all);
}

TEST(AnsiTextTest, BytesBecomeTheirWindowsCharacters) {
  struct Case {
    char byte;
    char16_t character;
  };
  // 0x81 has no character in the code page and becomes the control of the same number.
  for (const Case& c : {Case{'A', u'A'}, Case{'\x80', u'\u20ac'}, Case{'\x81', u'\u0081'},
                        Case{'\x8a', u'\u0160'}, Case{'\x9f', u'\u0178'}, Case{'\xa0', u'\u00a0'},
                        Case{'\xe9', u'\u00e9'}, Case{'\xff', u'\u00ff'}}) {
    EXPECT_EQ(DecodeAnsi(std::string(1, c.byte)), QString(QChar(c.character)))
        << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
}

TEST(AnsiTextTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
  // The e is written \x65 because a plain e would join the hex escape before it. The emoji is two
  // UTF-16 units yet gives one question mark.
  EXPECT_EQ(EncodeAnsi(QString::fromUtf8("Grüße € ☺ 😀 Ł")), "Gr\xfc\xdf\x65 \x80 ? ? ?");
}

}  // namespace
}  // namespace velomire
