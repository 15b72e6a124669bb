/*
 * Checks that kiv::IsUtf8 accepts only well-formed UTF-8, rejecting cut, overlong, surrogate and
 * out-of-range sequences, and that kiv::Windows1252ToUtf8 turns every byte into valid UTF-8 while
 * leaving ASCII unchanged.
 */
#include "platform/textencoding.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(IsUtf8, WellFormedOnly) {
  // Each case carries a name, which is printed with any failure to identify it.
  const struct {
    const char* name;
    std::string text;
    bool utf8;
  } cases[] = {
      {"ASCII", "a/b.txt", true},
      {"two, three and four bytes", "ç € \xF0\x9F\x98\x80", true},
      {"Windows-1252 letters", "configura\xE7\xE3o", false},
      {"continuation byte alone", "a\x80", false},
      {"sequence cut short at the end", "a\xC3", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.name;
}

TEST(Windows1252ToUtf8, EveryByteAsWindowsReadsIt) {
  EXPECT_EQ(Windows1252ToUtf8("configura\xE7\xE3o.xml"), "configuração.xml");
  // The no-break space byte is spelled as its UTF-8 bytes C2 A0 because it would be invisible in
  // the literal.
  EXPECT_EQ(Windows1252ToUtf8("\x80\x8A\x96\x9F\xA0\xFF"), "€Š–Ÿ\xC2\xA0ÿ");
  // The five bytes the code page leaves undefined stay the control characters of that number.
  EXPECT_EQ(Windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  // Every result is UTF-8, and ASCII passes unchanged.
  std::string all;
  // Starts at 1, so the string holds the 255 non-zero byte values in order.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_TRUE(IsUtf8(Windows1252ToUtf8(all)));
  // The first 127 bytes are 1 to 127, the ASCII range; they come first in the output as well, so
  // the output's prefix must equal them exactly.
  EXPECT_EQ(Windows1252ToUtf8(all).substr(0, 127), all.substr(0, 127));
}

}  // namespace
}  // namespace kiv
