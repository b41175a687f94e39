// The sender's file information read into name, length and time, and the names that are safe.
#include <gtest/gtest.h>

#include "zmodem/received_file.h"

namespace veluna {
namespace {

// The bytes hold NUL separators in the middle, so they are a std::string with its own length. A
// missing time is nullopt, which is not the same as a time of 0.
struct InformationCase {
  std::string bytes;
  std::string name;
  uint32_t length;
  std::optional<uint32_t> modified;
};

class FileInformationRead : public ::testing::TestWithParam<InformationCase> {};

TEST_P(FileInformationRead, NameLengthAndTime) {
  const InformationCase& c = GetParam();
  // The size is passed along because a NUL ends only the name here, not the input.
  FileInformation info =
      ParseFileInformation(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
  EXPECT_EQ(info.name, c.name);
  EXPECT_EQ(info.length, c.length);
  EXPECT_EQ(info.modified, c.modified);
}

using namespace std::string_literals;

// The literals are split after "\0" since a digit right behind it would join the octal escape:
// "\012" is one byte. The time field is octal text, so 12345670 is expected as 012345670, and
// 37777777777 is exactly 0xFFFFFFFF. Names are cut to 255 bytes, and the byte 0x84 passes
// unchanged while the ASCII letters go to upper case.
INSTANTIATE_TEST_SUITE_P(
    Zmodem, FileInformationRead,
    ::testing::Values(
        InformationCase{"report.txt\0" "1234 12345670 100644 0 1 1234\0"s, "REPORT.TXT", 1234, 012345670},
        InformationCase{"Mixed_Case\x84.z\0" "7 1\0"s, "MIXED_CASE\x84.Z", 7, 1},
        InformationCase{"dir\\sub/c:x\0" "5 0\0"s, "X", 5, 0},
        // Values beyond 32 bits are held at the largest, not wrapped.
        InformationCase{"big\0" "99999999999 777777777777777\0"s, "BIG", 0xFFFFFFFF, 0xFFFFFFFF},
        InformationCase{"edge\0" "4294967295 37777777777\0"s, "EDGE", 0xFFFFFFFF, 0xFFFFFFFF},
        InformationCase{"short\0" "10\0"s, "SHORT", 10, std::nullopt},
        InformationCase{"nolength\0"s, "NOLENGTH", 0, std::nullopt},
        InformationCase{"noend"s, "NOEND", 0, std::nullopt},
        InformationCase{std::string(300, 'a') + "\0" "1 2\0"s, std::string(255, 'A'), 1, 2}));

struct NameCase {
  std::string name;
  bool safe;
};

class SafeNames : public ::testing::TestWithParam<NameCase> {};

// Only "." and ".." are refused as dots, "..." is an ordinary name. Bytes from 0x80 up pass; the
// control bytes tried here, 0x7F among them, do not.
TEST_P(SafeNames, OnlyNamesOfAFileInsideTheDirectory) {
  EXPECT_EQ(IsSafeFileName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Zmodem, SafeNames,
                         ::testing::Values(NameCase{"NAME.TXT", true}, NameCase{"...", true},
                                           NameCase{"\x80\xFF", true}, NameCase{"A B", true},
                                           NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"A\x1F", false}, NameCase{"\x01", false},
                                           NameCase{"A\x7F", false}));

}  // namespace
}  // namespace veluna
