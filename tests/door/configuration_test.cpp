// The door's configuration file: sections, comments, quotes, "@DOOR\", the end marker, character
// keys, ranges, and a missing file.
#include "door/configuration.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "door/door_fixture.h"

namespace veluna {
namespace {

// Writes small control files into a door's program directory, has ReadConfiguration load one
// section into the door's PageConfig, and checks the resulting fields. The table cases run the
// same steps with their own file text and check function; separate tests cover what happens to
// earlier values, a missing file and the spelling of its name. The parsers for colour sets, colour
// pairs and positions are then called directly with single values.
struct ConfigCase {
  const char* name;
  std::string file;
  std::function<void(const PageConfig&, const std::string& program_dir)> check;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure message instead of its raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationFile : public ::testing::TestWithParam<ConfigCase> {};

// The section name is passed without brackets. The check also gets the program directory, which
// already ends in its separator: "@DOOR\PAGE.TUN" must become that text followed directly by
// "PAGE.TUN".
TEST_P(ConfigurationFile, ReadsTheDefinitions) {
  auto t = MakePagingDoor();
  WriteTextFile(t->program_dir / "VELUNA!.CTL", GetParam().file);
  ReadConfiguration(t->door, "DEFINITIONS");
  GetParam().check(t->door.config, t->door.session.program_dir);
}

const ConfigCase kConfigCases[] = {
    {"CommentAfterDoorPath", "[DEFINITIONS]\r\nPAGETUNE = @DOOR\\PAGE.TUN    ; the normal tune\r\n",
     [](const PageConfig& c, const std::string& dir) { EXPECT_EQ(c.page_tune, dir + "PAGE.TUN"); }},
    {"DoorMacroInSmallLettersOnlyFirst", "[DEFINITIONS]\nVIPTUNE=@door\\a@DOOR\\b\n",
     [](const PageConfig& c, const std::string& dir) { EXPECT_EQ(c.vip_tune, dir + "a@DOOR\\b"); }},
    {"DoorMacroInMiddle", "[DEFINITIONS]\nLOGFILE=x@DOOR\\log.txt\n",
     [](const PageConfig& c, const std::string& dir) { EXPECT_EQ(c.log_file, "x" + dir + "log.txt"); }},
    {"EmptyCharacterKeys", "[DEFINITIONS]\nINPUTPATT=\nEMPWDPATT=\nPAGEWINCHAR=\n",
     [](const PageConfig& c, const std::string&) {
       // A key that is present but empty still sets its character: a blank for the two input
       // patterns and 0xFE for the window character.
       EXPECT_EQ(c.input_patt, ' ');
       EXPECT_EQ(c.em_pwd_patt, ' ');
       EXPECT_EQ(c.page_win_char, '\xFE');
     }},
    {"CharacterKeysTakeFirstCharacter", "[DEFINITIONS]\nINPUTPATT=.:\nPAGEWINCHAR=\xDB\xDB\n",
     [](const PageConfig& c, const std::string&) {
       EXPECT_EQ(c.input_patt, '.');
       EXPECT_EQ(c.page_win_char, '\xDB');
     }},
    {"QuotesKeepInnerBlanks", "[DEFINITIONS]\nEMPWDFALSE = \"  Wrong password!  \"  \nSELECTQUIT=\"Quit\n",
     [](const PageConfig& c, const std::string&) {
       // The quotes go and so do the blanks after the closing one, but the blanks inside them
       // stay.
       EXPECT_EQ(c.em_pwd_false, "  Wrong password!  ");
       // An opening quote without a partner is dropped as well.
       EXPECT_EQ(c.select_entries[2], "Quit");
     }},
    {"EndMarkerStopsTheSection", "[DEFINITIONS]\nINPUTLENGTH=40\n[END]\nINPUTLENGTH=50\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.input_length, 40); }},
    {"EndMarkerAsValueEndsTooAndIsStored", "[DEFINITIONS]\nOVERTRYANSI=[end]\nINPUTLENGTH=50\n",
     [](const PageConfig& c, const std::string&) {
       // The marker counts even as a value and in small letters: it is stored, and then reading
       // stops, so INPUTLENGTH stays 0.
       EXPECT_EQ(c.overtry_ansi, "[end]");
       EXPECT_EQ(c.input_length, 0);
     }},
    {"EndMarkerWithBlankBeforeCommentDoesNotEnd", "[DEFINITIONS]\n[END] ; stop?\nINPUTLENGTH=50\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.input_length, 50); }},
    {"IndentedEndMarkerDoesNotEnd", "[DEFINITIONS]\n  [END]\nINPUTLENGTH=50\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.input_length, 50); }},
    {"HeaderInAnyCaseWithBlanksAndComment", "; door settings\n  [Definitions]   ; here\nSELECTWINWIDTH=30\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.select_win_width, 30); }},
    {"KeysBeforeTheSectionAreNotRead", "INPUTLENGTH=9\n[OTHER]\nINPUTLENGTH=8\n[DEFINITIONS]\nINPUTPOS=3,4\n",
     [](const PageConfig& c, const std::string&) {
       // Neither the 9 before any header nor the 8 under another header is taken.
       EXPECT_EQ(c.input_length, 0);
       EXPECT_EQ(c.input_pos.column, 3);
       EXPECT_EQ(c.input_pos.row, 4);
     }},
    {"SecondHeaderInsideIsIgnored", "[DEFINITIONS]\n[OTHER]\nINPUTLENGTH=12\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.input_length, 12); }},
    {"KeysInSmallLettersWithBlanks", "[DEFINITIONS]\n  inputlength   =  33  \n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.input_length, 33); }},
    {"LaterKeyWins", "[DEFINITIONS]\nPAGETUNE=a.tun\nPAGETUNE=b.tun\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.page_tune, "b.tun"); }},
    {"ChatProgramCutToTen", "[DEFINITIONS]\nCHATPROGRAM=abcdefghijklmnop\n",
     [](const PageConfig& c, const std::string&) { EXPECT_EQ(c.chat_program, "abcdefghij"); }},
    {"LongLineCutAt79", "[DEFINITIONS]\nEMPWDFALSE=" + std::string(60, 'x') + std::string(30, 'y') + "\n",
     [](const PageConfig& c, const std::string&) {
       // The cut applies to the whole line, key included: "EMPWDFALSE=" takes 11 characters and
       // the x's 60, which leaves 79 - 71 = 8 for the y's.
       EXPECT_EQ(c.em_pwd_false, std::string(60, 'x') + std::string(8, 'y'));
     }},
    {"NumbersAboveRangeAreHeldAtTheMaximum",
     "[DEFINITIONS]\nINPUTLENGTH=300\nLEAVEMSGAREA=70000\nPAGEWINCHARCLR=1,999\nPAGEWINPOS=256,2\n",
     [](const PageConfig& c, const std::string&) {
       // Numbers that are too large stop at the top of their field and do not wrap: 300 becomes
       // 255 in a byte, 70000 becomes 65535 in a word.
       EXPECT_EQ(c.input_length, 255);
       EXPECT_EQ(c.leave_msg_area, 65535);
       // In the file the background comes first, so "1,999" gives background 1 and a foreground
       // held at 255.
       EXPECT_EQ(c.page_win_char_clr.foreground, 255);
       EXPECT_EQ(c.page_win_char_clr.background, 1);
       EXPECT_EQ(c.page_win_pos.column, 255);
       EXPECT_EQ(c.page_win_pos.row, 2);
     }},
    {"NegativeAndMalformedNumbersAreZero", "[DEFINITIONS]\nLEAVEMSGAREA=-4\nEMPAGEDURATION=ten\nINPUTPOS=3 ,4\n",
     [](const PageConfig& c, const std::string&) {
       // A negative number becomes 0, as does text that is no number. One bad half of a pair does
       // not spoil the other.
       EXPECT_EQ(c.leave_msg_area, 0);
       EXPECT_EQ(c.em_page_duration, 0);
       EXPECT_EQ(c.input_pos.column, 0);  // "3 " is not a number
       EXPECT_EQ(c.input_pos.row, 4);
     }},
    {"MenuTexts", "[DEFINITIONS]\nSELECTEMERGENCY=Emergency\nSELECTMSG2SYSOP=Message\nSELECTQUIT=Quit\n",
     [](const PageConfig& c, const std::string&) {
       // The menu texts have fixed places whatever their order in the file: emergency, message,
       // quit.
       EXPECT_EQ(c.select_entries[0], "Emergency");
       EXPECT_EQ(c.select_entries[1], "Message");
       EXPECT_EQ(c.select_entries[2], "Quit");
     }},
};

// The case names are used as test names, so a new case needs a unique one made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationFile, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the section is found, the old record does not show through: keys that the file leaves out
// go back to zero or empty.
TEST(ConfigurationFile, FoundSectionClearsEarlierValues) {
  auto t = MakePagingDoor();
  t->door.config.input_length = 77;
  t->door.config.page_tune = "old.tun";
  WriteTextFile(t->program_dir / "VELUNA!.CTL", "[DEFINITIONS]\nPAGEWINLENGTH=20\n");
  ReadConfiguration(t->door, "DEFINITIONS");
  EXPECT_EQ(t->door.config.input_length, 0);
  EXPECT_EQ(t->door.config.page_tune, "");
  EXPECT_EQ(t->door.config.page_win_length, 20);
}

// The counterpart of the test above: the clearing depends on finding the header, so a file without
// it leaves the old 77 in place.
TEST(ConfigurationFile, MissingSectionKeepsTheRecord) {
  auto t = MakePagingDoor();
  t->door.config.input_length = 77;
  WriteTextFile(t->program_dir / "VELUNA!.CTL", "[OTHER]\nINPUTLENGTH=5\n");
  ReadConfiguration(t->door, "DEFINITIONS");
  EXPECT_EQ(t->door.config.input_length, 77);
}

TEST(ConfigurationFile, MissingFileEndsTheDoorWithCodeOne) {
  auto t = MakePagingDoor();
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { ReadConfiguration(d, "DEFINITIONS"); }), 1);
  // Must stop the test on failure, because the first line is indexed next.
  ASSERT_EQ(t->error_lines.size(), 1u);
  const std::string& line = t->error_lines[0];
  EXPECT_EQ(line.rfind("! ERROR 002 : ", 0), 0u) << line;
  // The prefix checked above is 14 characters long, so the rest starts at offset 14 and holds the
  // full path.
  EXPECT_EQ(line.substr(14), DirText(t->program_dir) + "VELUNA!.CTL NOT FOUND");
}

// The file on disk has a name in small letters, which matters on file systems that tell case
// apart.
TEST(ConfigurationFile, NameFoundInAnyCase) {
  auto t = MakePagingDoor();
  WriteTextFile(t->program_dir / "veluna!.ctl", "[DEFINITIONS]\nINPUTLENGTH=7\n");
  ReadConfiguration(t->door, "DEFINITIONS");
  EXPECT_EQ(t->door.config.input_length, 7);
}

struct ColourSetCase {
  const char* value;
  // The initialisers follow the order of the members, with the background last, while the text has
  // it first: "1,14,10,15,7,11" is {14, 10, 15, 7, 11, 1}.
  ColourSet expected;  // punctuation, digits, capitals, small, high, background
};

// Quotes the value, so that the empty case can be seen in a failure message.
void PrintTo(const ColourSetCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class ColourSetValue : public ::testing::TestWithParam<ColourSetCase> {};

// The last number given always lands in high, and the ones before it fill background, punctuation,
// digits and so on. "1,14,10" therefore sets background 1, punctuation 14 and high 10, and "9"
// alone sets only high. An empty place counts as 0, and a seventh number leaves high at 0.
TEST_P(ColourSetValue, FillsTheSixBytes) {
  ColourSet got = ParseColourSet(GetParam().value);
  const ColourSet& want = GetParam().expected;
  EXPECT_EQ(got.background, want.background);
  EXPECT_EQ(got.punctuation, want.punctuation);
  EXPECT_EQ(got.digits, want.digits);
  EXPECT_EQ(got.capitals, want.capitals);
  EXPECT_EQ(got.small, want.small);
  EXPECT_EQ(got.high, want.high);
}

INSTANTIATE_TEST_SUITE_P(Values, ColourSetValue,
                         ::testing::Values(ColourSetCase{"1,14,10,15,7,11", {14, 10, 15, 7, 11, 1}},
                                           ColourSetCase{"1,14,10", {14, 0, 0, 0, 10, 1}},
                                           ColourSetCase{"9", {0, 0, 0, 0, 9, 0}},
                                           ColourSetCase{"", {0, 0, 0, 0, 0, 0}},
                                           ColourSetCase{"4,,2,3,5,6", {0, 2, 3, 5, 6, 4}},
                                           ColourSetCase{"1,2,3,4,5,6,7", {2, 3, 4, 5, 0, 1}}));

struct PairCase {
  const char* value;
  // Background in the upper four bits, foreground in the lower: "1,14" is 1 * 16 + 14 = 0x1E.
  uint8_t attribute;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class ColourPairValue : public ::testing::TestWithParam<PairCase> {};

// A lone number is the foreground, so "14" gives 0x0E, while "4," has an empty foreground and
// gives 0x40. Text that is no number counts as 0.
TEST_P(ColourPairValue, BackgroundComesFirst) {
  EXPECT_EQ(ParseColourPair(GetParam().value).Attribute(), GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Values, ColourPairValue,
                         ::testing::Values(PairCase{"1,14", 0x1E}, PairCase{"14", 0x0E},
                                           PairCase{"4,", 0x40}, PairCase{"x,y", 0x00}));

struct PositionCase {
  const char* value;
  uint8_t column, row;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class PositionValue : public ::testing::TestWithParam<PositionCase> {};

// A lone number is the row: "7" gives column 0, row 7. Blanks before a number are accepted, unlike
// the blank after the 3 in the malformed case further up.
TEST_P(PositionValue, ColumnComesFirst) {
  ScreenPosition p = ParsePosition(GetParam().value);
  EXPECT_EQ(p.column, GetParam().column);
  EXPECT_EQ(p.row, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Values, PositionValue,
                         ::testing::Values(PositionCase{"10,5", 10, 5}, PositionCase{"7", 0, 7},
                                           PositionCase{" 3, 4", 3, 4}, PositionCase{",9", 0, 9}));

}  // namespace
}  // namespace veluna
