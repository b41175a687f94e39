/*
 * Checks the helpers that trim, convert and pad short texts, and those that test bits and flag
 * masks. Most tests are tables of input and expected result, chosen where a rule changes: the
 * limits of the number types, the longest text accepted, the widths of fields. A failed conversion
 * gives 0, so a separate function is tested that tells a real 0 from a failure.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "support/helpers.h"

namespace veluna {
namespace {

struct TrimCase {
  std::string in, out;
};

TEST(TrimSpaces, RemovesOnlyOuterSpaces) {
  const TrimCase cases[] = {
      {"   ", ""},
      {" a b ", "a b"},
      {"", ""},
      {"\tx\t ", "\tx\t"},  // only code 32 is a space
      {"abc", "abc"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    TrimSpaces(text);
    EXPECT_EQ(text, c.out) << "[" << c.in << "]";
  }
}

TEST(UpperText, MapsLettersAndCutsAt80) {
  EXPECT_EQ(UpperText(std::string(85, 'a')), std::string(80, 'A'));
  EXPECT_EQ(UpperText("Sysop z{"), "SYSOP Z{");
  // These are code page 437 bytes, each small letter with its capital at the same place in the
  // second string.
  EXPECT_EQ(UpperText("\x81\x82\x84\x87\x91\x94\xA4"), "\x9A\x90\x8E\x80\x92\x99\xA5");
  EXPECT_EQ(UpperText("\x86\x9A\xE1"), "\x86\x9A\xE1");  // a ring has no mapping; capitals stay
}

struct LongCase {
  const char* text;
  int32_t value;
};

// Leading blanks, a sign and "$" for hexadecimal are accepted; a trailing blank makes the text
// invalid. Hexadecimal may fill all 32 bits, so $FFFFFFFF is -1, while a ninth digit fails. In the
// last case two blanks and nine digits use up the 11 characters, and the final 9 is lost.
TEST(TextToLong, ReadsNumbersAndFailsToZero) {
  const LongCase cases[] = {
      {" 42", 42},
      {"42 ", 0},
      {"-17", -17},
      {"+5", 5},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"12a", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999", 0},
      {"  1234567899", 123456789},  // only the first 11 characters count
  };
  for (const auto& c : cases) EXPECT_EQ(TextToLong(c.text), c.value) << "[" << c.text << "]";
}

struct ReadCase {
  const char* text;
  bool is_number;
};

TEST(TryTextToLong, TellsAZeroFromAFailure) {
  const ReadCase cases[] = {
      {"0", true}, {" -0", true}, {"$0", true}, {"+000", true}, {"0 ", false}, {"", false}, {"O", false},
  };
  for (const auto& c : cases) {
    // 77 can come from none of the texts, so it shows that a failure leaves the variable
    // untouched.
    int32_t value = 77;
    EXPECT_EQ(TryTextToLong(c.text, value), c.is_number) << "[" << c.text << "]";
    EXPECT_EQ(value, c.is_number ? 0 : 77) << "[" << c.text << "]";
  }
}

struct WordCase {
  const char* text;
  uint16_t value;
};

TEST(TextToWord, KeepsTheWordRange) {
  // A value outside the range becomes 0 and does not wrap: -1 is not 65535.
  const WordCase cases[] = {
      {"-1", 0}, {"65535", 65535}, {"65536", 0}, {"abc", 0}, {"$FFFF", 65535}, {" 7", 7}, {"0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToWord(c.text), c.value) << "[" << c.text << "]";
}

struct PadCase {
  int32_t value;
  int width_code;
  std::string field;
};

// The last digit of these codes is the width. Adding 10 fills with zeros, adding 20 shows the
// value 0 as "-", and 30 does both. Numbers stand at the right, but cutting keeps the left end:
// 1234 in width 2 is "12". Zeros go in front of a minus sign, giving "0-5". With code 50 the digit
// 5 lies beyond the 11 characters kept, so only filling remains.
TEST(PadNumber, FlagsPaddingAndCutting) {
  const PadCase cases[] = {
      {5, 3, "  5"},
      {5, 13, "005"},
      {2, 13, "002"},
      {0, 23, "  -"},
      {0, 21, "-"},
      {0, 33, "00-"},
      {7, 23, "  7"},     // only the value 0 becomes "-"
      {1234, 2, "12"},
      {12345, 13, "123"},  // cut, not rounded
      {-5, 3, " -5"},
      {-5, 13, "0-5"},
      {0, 3, "  0"},
      {9, 0, ""},
      {5, 50, "00000000000"},  // the field holds at most 11 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PadNumber(c.value, c.width_code), c.field) << c.value << " width code " << c.width_code;
  }
}

TEST(NumberTexts, DecimalHexAndTwoDigits) {
  EXPECT_EQ(WordToText(65535), "65535");
  EXPECT_EQ(WordToText(0), "0");
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(TwoDigitText(7), "07");
  EXPECT_EQ(TwoDigitText(0), "00");
  EXPECT_EQ(TwoDigitText(12), "12");
  // Two digits are a minimum; a longer number is not cut.
  EXPECT_EQ(TwoDigitText(123), "123");
  EXPECT_EQ(HexWord(0xBEEF), "BEEF");
  EXPECT_EQ(HexWord(0x0A), "000A");
  EXPECT_EQ(HexLong(0x1234ABCD), "1234ABCD");
  EXPECT_EQ(HexLong(0xF), "0000000F");
  EXPECT_EQ(HexLong(0xFFFFFFFF), "FFFFFFFF");
}

TEST(RepeatChar, ClampsTheCount) {
  EXPECT_EQ(RepeatChar('x', -3), "");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('\xC4', 3), "\xC4\xC4\xC4");
  // The count is limited to 255 above and to 0 below.
  EXPECT_EQ(RepeatChar('x', 300), std::string(255, 'x'));
}

TEST(Bits, NumberedAcrossBytes) {
  // Bit n is bit n % 8 of byte n / 8, lowest bit first: 9 is 0x02 in byte 1 and 31 is 0x80 in byte
  // 3.
  std::array<uint8_t, 4> bytes{0x00, 0x02, 0x00, 0x80};
  EXPECT_TRUE(BitIsSet(bytes, 9));
  EXPECT_FALSE(BitIsSet(bytes, 8));
  EXPECT_FALSE(BitIsSet(bytes, 1));
  EXPECT_TRUE(BitIsSet(bytes, 31));

  SetBitTo(bytes, 0, true);
  SetBitTo(bytes, 9, false);
  SetBitTo(bytes, 17, true);
  // Bit 17 lands in byte 2 as 0x02, clearing bit 9 empties byte 1, and byte 3 keeps its value.
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x01, 0x00, 0x02, 0x80}));
}

struct FlagsCase {
  uint32_t flags, set_mask, clear_mask;
  bool match;
};

// Both conditions must hold together. An empty mask asks for nothing, so two zero masks match any
// flags.
TEST(FlagsMatch, SetMaskNeedsAllAndClearMaskNone) {
  const FlagsCase cases[] = {
      {0x00, 0x00, 0x00, true},
      {0x05, 0x05, 0x00, true},
      {0x04, 0x05, 0x00, false},  // one bit of the set mask missing
      {0x05, 0x01, 0x04, false},  // a bit of the clear mask present
      {0x01, 0x01, 0x04, true},
      {0x80000000, 0x80000000, 0x7FFFFFFF, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FlagsMatch(c.flags, c.set_mask, c.clear_mask), c.match) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace veluna
