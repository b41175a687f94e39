/*
 * Holds the CRC-32, CRC-16 and name hash functions to results worked out independently. Two
 * bitwise step functions serve as the reference, and the library's single steps and block forms
 * must match them from the same start value over seeded random data. Fixed check values then pin
 * the conventions a caller has to supply, such as start values, final inversion and closing bytes.
 * The last tests cover letter folding and the length limit of the name hashes.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/crc.h"

namespace veluna {
namespace {

constexpr std::string_view kCheck = "123456789";

// The stepping of the published table form, bit by bit: what the library-backed CRCs must equal.
uint32_t ReferenceCrc32Step(uint32_t crc, uint8_t byte) {
  // The table index is the low register byte XORed with the data; eight reflected shifts turn it
  // into the entry. Index 1 ends as 0x77073096, the value tested below.
  uint32_t entry = (crc ^ byte) & 0xFF;
  for (int bit = 0; bit < 8; ++bit) entry = (entry & 1) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
  return entry ^ (crc >> 8);
}

uint16_t ReferenceCrc16Step(uint16_t crc, uint8_t byte) {
  // Only the old high byte selects the entry. The data byte enters at the low end of the register,
  // so it needs two further steps to pass through completely.
  uint32_t entry = static_cast<uint32_t>(crc >> 8) << 8;
  // Bits above 15 pile up in the 32-bit entry during the shifts; the mask in the return drops
  // them.
  for (int bit = 0; bit < 8; ++bit) entry = (entry & 0x8000) ? (entry << 1) ^ 0x1021 : entry << 1;
  return static_cast<uint16_t>(((crc << 8) & 0xFFFF) ^ (entry & 0xFFFF) ^ byte);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Random buffers of many lengths from random start values: the block forms and the single steps
// give exactly what the table stepping gives, so every stored CRC and every peer still agrees.
TEST(Crc, StepsAndBlocksEqualTheTableSteppingOverRandomData) {
  std::mt19937 random(20261222);
  for (size_t size : {0u, 1u, 2u, 3u, 7u, 8u, 15u, 16u, 63u, 255u, 1024u, 8193u, 65536u}) {
    std::vector<uint8_t> bytes = RandomBytes(size, static_cast<uint32_t>(size) + 1);
    uint32_t start32 = static_cast<uint32_t>(random());
    uint16_t start16 = static_cast<uint16_t>(random());
    uint32_t expected32 = start32, stepped32 = start32;
    uint16_t expected16 = start16, stepped16 = start16;
    for (uint8_t byte : bytes) {
      expected32 = ReferenceCrc32Step(expected32, byte);
      expected16 = ReferenceCrc16Step(expected16, byte);
      stepped32 = Crc32Step(stepped32, byte);
      stepped16 = Crc16Step(stepped16, byte);
    }
    // With size 0 the loop never runs, so the block forms must hand the start value back
    // unchanged.
    EXPECT_EQ(stepped32, expected32) << size;
    EXPECT_EQ(stepped16, expected16) << size;
    EXPECT_EQ(Crc32Block(start32, bytes.data(), bytes.size()), expected32) << size;
    EXPECT_EQ(Crc16Block(start16, bytes.data(), bytes.size()), expected16) << size;
  }
}

TEST(Crc, EveryTableEntryAsTheSingleStepOfZero) {
  // Step(0, b) of the table forms is the table entry itself (CRC-16: at index b << 8).
  EXPECT_EQ(Crc32Step(0, 1), 0x77073096u);
  for (unsigned i = 0; i < 256; ++i) {
    EXPECT_EQ(Crc32Step(0, static_cast<uint8_t>(i)), ReferenceCrc32Step(0, static_cast<uint8_t>(i))) << i;
    uint16_t high = static_cast<uint16_t>(i << 8);
    EXPECT_EQ(Crc16Step(high, 0), ReferenceCrc16Step(high, 0)) << i;
  }
  // Index 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x11021,
  // which is 0x1021 in 16 bits.
  EXPECT_EQ(Crc16Step(0x0100, 0), 0x1021);
}

TEST(Crc32, CheckValueOfTheStandardVector) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : kCheck) crc = Crc32Step(crc, static_cast<uint8_t>(ch));
  // The all-ones start and the final inversion are the caller's work; the step does neither.
  EXPECT_EQ(crc ^ 0xFFFFFFFF, 0xCBF43926u);
}

TEST(Crc16, CheckValueWithTheTwoClosingZeroBytes) {
  uint16_t crc = 0;
  for (char ch : kCheck) crc = Crc16Step(crc, static_cast<uint8_t>(ch));
  // Two zero bytes push the last two data bytes through the register; without them the check value
  // is not reached.
  crc = Crc16Step(Crc16Step(crc, 0), 0);
  EXPECT_EQ(crc, 0x31C3);
}

TEST(Crc16, ReceivedCrcBytesFinishToZero) {
  uint16_t crc = 0;
  for (char ch : kCheck) crc = Crc16Step(crc, static_cast<uint8_t>(ch));
  // The CRC takes the place of the two zero bytes, high byte first, and cancels the remainder to
  // 0.
  crc = Crc16Step(Crc16Step(crc, 0x31), 0xC3);
  EXPECT_EQ(crc, 0);
}

TEST(NameCrc32, NotInvertedAndCaseFolded) {
  // An empty name leaves the all-ones start value visible, as no final inversion follows.
  EXPECT_EQ(UpperNameCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(LowerNameCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(LowerNameCrc32(kCheck), 0xCBF43926u ^ 0xFFFFFFFF);
  EXPECT_EQ(LowerNameCrc32("JOHN DOE"), LowerNameCrc32("john doe"));
  EXPECT_EQ(UpperNameCrc32("john doe"), UpperNameCrc32("JOHN DOE"));
  EXPECT_NE(UpperNameCrc32("JOHN DOE"), LowerNameCrc32("JOHN DOE"));
  EXPECT_EQ(LowerNameCrc32("J\x8E" "RG"), LowerNameCrc32("j\x84rg"));
  EXPECT_EQ(UpperNameCrc32("j\x84rg"), UpperNameCrc32("J\x8E" "RG"));
  const std::string long_name(80, 'A');
  // The 81st character changes nothing: only the first 80 are hashed.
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
    // The cast to uint8_t keeps codes from 128 up positive where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(LowerChar(static_cast<char>(in))), out) << in;
  }
}

}  // namespace
}  // namespace veluna
