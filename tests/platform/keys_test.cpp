/*
 * Checks the translations between key codes, code page 437 bytes and Unicode, mostly as tables of
 * known pairs, and the scripted keyboard that hands out keys by a simulated clock. The reverse
 * mapping and the decoder are covered too, including input that has no byte to go to.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace veluna {
namespace {

TEST(KeyCodesTest, CharactersCarryTheirBiosScanCodes) {
  struct Case { uint8_t ch; uint16_t code; };
  // The high byte is the scan code of the key and the low byte the character: a and A share scan
  // code 0x1E and differ in 0x61 and 0x41. A character without a key, such as 0x84, has scan code
  // 0.
  const Case cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'h', 0x2368}, {'z', 0x2C7A}, {'1', 0x0231}, {'0', 0x0B30},
      {'!', 0x0221}, {' ', 0x3920}, {'/', 0x352F}, {'?', 0x353F}, {'~', 0x297E}, {'\r', 0x1C0D},
      {'\b', 0x0E08}, {'\t', 0x0F09}, {0x1B, 0x011B}, {0x03, 0x2E03}, {0x19, 0x1519}, {0x84, 0x0084},
  };
  for (const Case& c : cases) EXPECT_EQ(key::Char(c.ch), c.code) << int(c.ch);
}

TEST(KeyCodesTest, AltKeys) {
  struct Case { char letter; uint16_t code; };
  // Alt codes have a zero character byte and ignore the letter's case. A key without an Alt code
  // gives 0.
  const Case cases[] = {{'H', 0x2300}, {'h', 0x2300}, {'A', 0x1E00}, {'Z', 0x2C00},
                        {'1', 0x7800}, {'9', 0x8000}, {'0', 0x8100}, {'-', 0}};
  for (const Case& c : cases) EXPECT_EQ(key::Alt(c.letter), c.code) << c.letter;
  EXPECT_EQ(key::F(1), 0x3B00);
  EXPECT_EQ(key::F(10), 0x4400);
  EXPECT_EQ(key::AltF(1), 0x6800);
  EXPECT_EQ(key::AltF(10), 0x7100);
}

TEST(ScriptedKeyboardTest, KeysComeInTimeOrder) {
  SimulatedClock clock;
  ScriptedKeyboard keys(clock);
  keys.Push(key::kEsc, 200);
  keys.PushText("ab", 100);
  keys.Push(key::kEnter);
  // Enter was pushed last but is due at once. The others wait for the clock, where "ab" at 100
  // overtakes the Esc pushed before it for 200; until then ReadKey returns 0.
  EXPECT_EQ(keys.ReadKey(), key::kEnter);
  EXPECT_FALSE(keys.KeyPressed());
  EXPECT_EQ(keys.ReadKey(), 0);
  clock.Advance(200);
  EXPECT_EQ(keys.ReadKey(), 0x1E61);
  EXPECT_EQ(keys.ReadKey(), 0x3062);
  EXPECT_EQ(keys.ReadKey(), key::kEsc);
  EXPECT_EQ(keys.Pending(), 0u);
}

TEST(Cp437Test, Glyphs) {
  struct Case { uint8_t byte; char32_t glyph; };
  const Case cases[] = {{0x00, U' '},   {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
                        {0x41, U'A'},   {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
                        {0xB0, U'\u2591'}, {0xC4, U'\u2500'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
                        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

// Typed back, a printable glyph is its byte again; the pictures of the control codes are no byte,
// or a typed arrow would be an Esc and a section sign a Ctrl-U.
TEST(Cp437Test, EveryPrintableGlyphMapsBackToItsByte) {
  // Byte 0 is left out because it is shown as a blank, a glyph it shares with 0x20.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x20) continue;
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), control ? -1 : byte) << byte;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
}

TEST(Cp437Test, Utf8TextKeepsControlCodes) {
  EXPECT_EQ(Cp437ToUtf8("\x1b[0m\xC9\xCD\r\n"), "\x1b[0m\u2554\u2550\r\n");
  EXPECT_EQ(Cp437ToUtf8("\x84\x94\x81"), "\u00E4\u00F6\u00FC");
}

TEST(Cp437Test, Utf8DecoderAcrossReads) {
  struct Case { const char* in; const char* out; };
  // A broken sequence costs one question mark and the byte that broke it is still decoded: C3
  // followed by A gives "?A". The literals are split because a B straight after \x84 would be read
  // as another hex digit.
  const Case cases[] = {{"A\u00E4B", "A\x84" "B"}, {"\u2554\u2550", "\xC9\xCD"},
                        {"\u20AC", "?"}, {"\xC3" "A", "?A"}, {"\x80", "?"}, {"\U0001F600", "?"}};
  for (const Case& c : cases) {
    // The decoder keeps an unfinished character between calls, so each case needs a fresh one.
    Utf8Decoder decoder;
    std::string out;
    for (const char* p = c.in; *p; ++p) decoder.Feed(static_cast<uint8_t>(*p), out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

}  // namespace
}  // namespace veluna
