#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/crc.h"

namespace veluna {
namespace {

constexpr std::string_view kCheck = "123456789";

TEST(Crc32, CheckValueOfTheStandardVector) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : kCheck) crc = Crc32Step(crc, static_cast<uint8_t>(ch));
  EXPECT_EQ(crc ^ 0xFFFFFFFF, 0xCBF43926u);
}

TEST(Crc16, CheckValueWithTheTwoClosingZeroBytes) {
  uint16_t crc = 0;
  for (char ch : kCheck) crc = Crc16Step(crc, static_cast<uint8_t>(ch));
  crc = Crc16Step(Crc16Step(crc, 0), 0);
  EXPECT_EQ(crc, 0x31C3);
}

TEST(Crc16, ReceivedCrcBytesFinishToZero) {
  uint16_t crc = 0;
  for (char ch : kCheck) crc = Crc16Step(crc, static_cast<uint8_t>(ch));
  crc = Crc16Step(Crc16Step(crc, 0x31), 0xC3);
  EXPECT_EQ(crc, 0);
}

TEST(NameCrc32, NotInvertedAndCaseFolded) {
  EXPECT_EQ(UpperNameCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(LowerNameCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(LowerNameCrc32(kCheck), 0xCBF43926u ^ 0xFFFFFFFF);
  EXPECT_EQ(LowerNameCrc32("JOHN DOE"), LowerNameCrc32("john doe"));
  EXPECT_EQ(UpperNameCrc32("john doe"), UpperNameCrc32("JOHN DOE"));
  EXPECT_NE(UpperNameCrc32("JOHN DOE"), LowerNameCrc32("JOHN DOE"));
  EXPECT_EQ(LowerNameCrc32("J\x8E" "RG"), LowerNameCrc32("j\x84rg"));
  EXPECT_EQ(UpperNameCrc32("j\x84rg"), UpperNameCrc32("J\x8E" "RG"));
  const std::string long_name(80, 'A');
  EXPECT_EQ(UpperNameCrc32(long_name + "B"), UpperNameCrc32(long_name));
  EXPECT_EQ(LowerNameCrc32(long_name + "B"), LowerNameCrc32(long_name));
}

TEST(LowerChar, LettersAndTheSevenCapitals) {
  const std::pair<unsigned, unsigned> cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'[', '['}, {'@', '@'},
      {128, 135}, {142, 132}, {144, 130}, {146, 145}, {153, 148}, {154, 129}, {165, 164},
      {143, 143},  // A ring stays
      {132, 132},
  };
  for (auto [in, out] : cases) {
    EXPECT_EQ(static_cast<uint8_t>(LowerChar(static_cast<char>(in))), out) << in;
  }
}

}  // namespace
}  // namespace veluna
