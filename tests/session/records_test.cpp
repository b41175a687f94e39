/*
 * Pins the byte layout of the BBS's record files: the size of each listed record, the offset and
 * encoding of its fields, and what a setter must leave alone. The field table drives one
 * parameterised test: After runs a single setter on a fresh record and returns the whole image,
 * Text builds the expected bytes of a string, and the test compares the image both inside and
 * outside the field. Separate tests cover text that is too long, the user record embedded in the
 * exit record, and the download columns by speed. The expected numbers are literals, so a shifted
 * field fails here and does not quietly move its own expectation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/records.h"

namespace veluna {
namespace {

TEST(RecordsTest, EveryRecordHasTheSizeOfItsFile) {
  // The sizes are taken with sizeof, so padding or an extra member in a record type fails here,
  // not just a wrong byte count. A record of the wrong size would put every later record of a
  // multi-record file at the wrong place.
  struct Case { const char* file; size_t size, expected; };
  const Case cases[] = {
      {"CONFIG.RA", sizeof(ConfigRecord), 6331},     {"SYSINFO.BBS", sizeof(SysInfoRecord), 168},
      {"EXITINFO.BBS", sizeof(ExitInfoRecord), 2363}, {"USERS.BBS", sizeof(UserRecord), 1016},
      {"USERON.BBS", sizeof(UserOnRecord), 214},     {"LIMITS.RA", sizeof(LimitsRecord), 80},
      {"LANGUAGE.RA", sizeof(LanguageRecord), 466},  {"MODEM.RA", sizeof(ModemRecord), 1159},
      {"EVENTS.RA", sizeof(EventRecord), 19},        {"PROTOCOL.RA", sizeof(ProtocolRecord), 550},
      {"MESSAGES.RA", sizeof(MessageAreaRecord), 224}, {"USERSIDX.BBS", sizeof(UserIndexRecord), 8},
      {"FGROUPS.RA", sizeof(GroupRecord), 153},      {"FILES.RA", sizeof(FileAreaRecord), 168},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.file;
  // kSize is a constant apart from sizeof, so it is held to the same literals; code that sizes a
  // buffer by one and copies by the other depends on their being equal.
  EXPECT_EQ(ExitInfoRecord::kSize, 2363u);
  EXPECT_EQ(UserRecord::kSize, 1016u);
}

// A setter writes its field at the documented offset: a length byte then the characters for
// texts, little-endian bytes for numbers.
struct FieldCase {
  // Also becomes the test's name once other characters are replaced by underscores, so two rows
  // must not differ in punctuation alone.
  const char* name;
  std::function<std::vector<uint8_t>()> write;  // the whole image after one setter on zeros
  // Counted from the start of the record, from zero. For a text it is the place of the length
  // byte, so the first character is at offset + 1.
  size_t offset;
  // Covers the bytes the setter fills, not the full width of the field. Whatever is left of a text
  // field after these bytes must still be zero.
  std::vector<uint8_t> expected;
};

// Hides the record type behind a function that returns plain bytes, so rows for different records
// fit in one FieldCase table. R has to be named at each use, because it cannot be deduced from a
// generic lambda.
template <typename R>
std::function<std::vector<uint8_t>()> After(std::function<void(R&)> set) {
  // The setter is captured by value: the returned function outlives this call and runs later,
  // inside the test.
  return [set] {
    // The test counts on a new record being all zeros, since it takes any other byte outside the
    // field as a stray write.
    R r;
    set(r);
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.end());
  };
}

class FieldOffsetTest : public testing::TestWithParam<FieldCase> {};

// Two passes over one image: the first finds a wrong offset, byte order or width, the second finds
// a write that spills over. A setter that writes four bytes where two are expected shows up in the
// second pass if the extra bytes are not zero.
TEST_P(FieldOffsetTest, SetterWritesOnlyItsField) {
  const FieldCase& c = GetParam();
  std::vector<uint8_t> image = c.write();
  for (size_t i = 0; i < c.expected.size(); ++i) {
    // Nothing checks the index, so offset plus expected length must stay within the record when a
    // row is added.
    EXPECT_EQ(image[c.offset + i], c.expected[i]) << c.name << " byte " << i;
  }
  for (size_t i = 0; i < image.size(); ++i) {
    // Skips the half-open range from offset to offset + size. For the page start row that is 607
    // to 612: one length byte and five characters.
    if (i >= c.offset && i < c.offset + c.expected.size()) continue;
    EXPECT_EQ(image[i], 0) << c.name << " touched byte " << i;
  }
}

// Gives the length byte and the characters without padding, so Text("MB") is 2, 'M', 'B'. The
// length is cast to one byte, so s may have at most 255 characters.
std::vector<uint8_t> Text(const std::string& s) {
  std::vector<uint8_t> v(s.size() + 1);
  v[0] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), v.begin() + 1);
  return v;
}

// Numbers are little-endian: 300 is 0x012C and is stored as 2C 01, and -2 in a signed word is FE
// FF. Repeated fields are tested away from their first element to pin the stride: Alt-F1 is at
// 1552 and Alt-F10 at 2101, which is 9 steps of 61 bytes. The index base differs between setters:
// SetSysopCommand counts from 1, while SetAddressLine, Address and SetFlags count from 0, so
// SetAddressLine(2) is the third line.
INSTANTIATE_TEST_SUITE_P(
    Records, FieldOffsetTest,
    testing::Values(
        FieldCase{"config version", After<ConfigRecord>([](auto& r) { r.SetVersion(0x0203); }), 0, {0x03, 0x02}},
        FieldCase{"page start Tue", After<ConfigRecord>([](auto& r) { r.SetPageStart(2, "08:00"); }), 607, Text("08:00")},
        FieldCase{"page end Sat", After<ConfigRecord>([](auto& r) { r.SetPageEnd(6, "23:59"); }), 673, Text("23:59")},
        FieldCase{"text path", After<ConfigRecord>([](auto& r) { r.SetTextPath("C:\\RA\\TXT"); }), 812, Text("C:\\RA\\TXT")},
        FieldCase{"message base", After<ConfigRecord>([](auto& r) { r.SetMessageBasePath("MB"); }), 995, Text("MB")},
        FieldCase{"sysop name", After<ConfigRecord>([](auto& r) { r.SetSysopName("Ann"); }), 1374, Text("Ann")},
        FieldCase{"log file", After<ConfigRecord>([](auto& r) { r.SetLogFileName("RA*N.LOG"); }), 1410, Text("RA*N.LOG")},
        FieldCase{"inactivity", After<ConfigRecord>([](auto& r) { r.SetInactivityTimeout(300); }), 1479, {0x2C, 0x01}},
        FieldCase{"log style", After<ConfigRecord>([](auto& r) { r.SetShortLogStyle(true); }), 1547, {1}},
        FieldCase{"Alt-F10 command", After<ConfigRecord>([](auto& r) { r.SetSysopCommand(10, "X"); }), 2101, Text("X")},
        FieldCase{"external chat", After<ConfigRecord>([](auto& r) { r.SetExternalChat("C"); }), 2822, Text("C")},
        FieldCase{"semaphore path", After<ConfigRecord>([](auto& r) { r.SetSemaphorePath("S"); }), 3027, Text("S")},
        FieldCase{"sysinfo calls", After<SysInfoRecord>([](auto& r) { r.SetTotalCalls(0x01020304); }), 0, {4, 3, 2, 1}},
        FieldCase{"user handle", After<UserRecord>([](auto& r) { r.SetHandle("Wren"); }), 266, Text("Wren")},
        FieldCase{"user address 3", After<UserRecord>([](auto& r) { r.SetAddressLine(2, "L3"); }), 215, Text("L3")},
        FieldCase{"user security", After<UserRecord>([](auto& r) { r.SetSecurity(0x1234); }), 450, {0x34, 0x12}},
        FieldCase{"user minutes used", After<UserRecord>([](auto& r) { r.SetMinutesUsedToday(-2); }), 480, {0xFE, 0xFF}},
        FieldCase{"user language", After<UserRecord>([](auto& r) { r.SetLanguage(3); }), 915, {3}},
        FieldCase{"user msg group", After<UserRecord>([](auto& r) { r.SetMessageGroup(7); }), 966, {7, 0}},
        FieldCase{"exit speed", After<ExitInfoRecord>([](auto& r) { r.SetSpeed(57600); }), 0, {0x00, 0xE1}},
        FieldCase{"exit time limit", After<ExitInfoRecord>([](auto& r) { r.SetTimeLimit(45); }), 1293, {45, 0}},
        FieldCase{"exit pages", After<ExitInfoRecord>([](auto& r) { r.SetPagesMade(2); }), 1303, {2, 0}},
        FieldCase{"exit wants chat", After<ExitInfoRecord>([](auto& r) { r.SetWantsChat(true); }), 1317, {1}},
        FieldCase{"exit page reason", After<ExitInfoRecord>([](auto& r) { r.SetPageReason("hi"); }), 2182, Text("hi")},
        FieldCase{"exit status page", After<ExitInfoRecord>([](auto& r) { r.SetStatusPage(6); }), 2263, {6}},
        FieldCase{"exit RIP", After<ExitInfoRecord>([](auto& r) { r.SetRip(true); }), 2276, {1}},
        FieldCase{"useron activity", After<UserOnRecord>([](auto& r) { r.SetActivity("PAGE"); }), 103, Text("PAGE")},
        FieldCase{"useron calls", After<UserOnRecord>([](auto& r) { r.SetCalls(0x0102); }), 212, {2, 1}},
        FieldCase{"limits local", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(0, 9); }), 26, {9, 0}},
        FieldCase{"limits 64000", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(64000, 9); }), 48, {9, 0}},
        FieldCase{"modem speed", After<ModemRecord>([](auto& r) { r.SetMaxSpeed(115200); }), 6, {0x00, 0xC2, 0x01, 0x00}},
        FieldCase{"event days", After<EventRecord>([](auto& r) { r.SetDays(0x41); }), 8, {0x41}},
        FieldCase{"language file", After<LanguageRecord>([](auto& r) { r.SetTextFile("E.TXT"); }), 22, Text("E.TXT")},
        FieldCase{"area JAM base", After<MessageAreaRecord>([](auto& r) { r.SetJamBase("J"); }), 145, Text("J")},
        // The rest of the fields the door reads, shows or hands on.
        FieldCase{"attach path", After<ConfigRecord>([](auto& r) { r.SetAttachPath("A"); }), 873, Text("A")},
        FieldCase{"editor", After<ConfigRecord>([](auto& r) { r.SetExternalEditor("E"); }), 1117, Text("E")},
        FieldCase{"address 2", After<ConfigRecord>([](auto& r) { SetU16(r.Address(1), 0, 0x0102); }), 1186, {2, 1}},
        FieldCase{"BBS name", After<ConfigRecord>([](auto& r) { r.SetBbsName("Q"); }), 1258, Text("Q")},
        FieldCase{"max pages", After<ConfigRecord>([](auto& r) { r.SetMaxPages(3); }), 1485, {3, 0}},
        FieldCase{"page length", After<ConfigRecord>([](auto& r) { r.SetPageLength(0x0120); }), 1487, {0x20, 0x01}},
        FieldCase{"freeze chat time", After<ConfigRecord>([](auto& r) { r.SetFreezeChatTime(true); }), 1498, {1}},
        FieldCase{"default colour", After<ConfigRecord>([](auto& r) { r.SetDefaultColour(0x1E); }), 1522, {0x1E}},
        FieldCase{"status normal fg", After<ConfigRecord>([](auto& r) { r.SetStatusNormalForeground(4); }), 1524, {4}},
        FieldCase{"status normal bg", After<ConfigRecord>([](auto& r) { r.SetStatusNormalBackground(5); }), 1525, {5}},
        FieldCase{"status high fg", After<ConfigRecord>([](auto& r) { r.SetStatusHighlightForeground(6); }), 1528, {6}},
        FieldCase{"status high bg", After<ConfigRecord>([](auto& r) { r.SetStatusHighlightBackground(7); }), 1529, {7}},
        FieldCase{"Alt-F1 command", After<ConfigRecord>([](auto& r) { r.SetSysopCommand(1, "Y"); }), 1552, Text("Y")},
        FieldCase{"ask reason", After<ConfigRecord>([](auto& r) { r.SetAskPageReason(true); }), 2162, {1}},
        FieldCase{"Zmodem availability", After<ConfigRecord>([](auto& r) { r.SetProtocolAvailability(5, 2); }), 2286, {2}},
        FieldCase{"sysinfo last caller", After<SysInfoRecord>([](auto& r) { r.SetLastCaller("Od"); }), 4, Text("Od")},
        FieldCase{"user city", After<UserRecord>([](auto& r) { r.SetCity("Ely"); }), 36, Text("Ely")},
        FieldCase{"user organisation", After<UserRecord>([](auto& r) { r.SetOrganisation("O"); }), 62, Text("O")},
        FieldCase{"user comment", After<UserRecord>([](auto& r) { r.SetComment("C"); }), 302, Text("C")},
        FieldCase{"user password", After<UserRecord>([](auto& r) { r.SetPasswordCrc(0x01020304); }), 383, {4, 3, 2, 1}},
        FieldCase{"user data phone", After<UserRecord>([](auto& r) { r.SetDataPhone("1"); }), 387, Text("1")},
        FieldCase{"user voice phone", After<UserRecord>([](auto& r) { r.SetVoicePhone("2"); }), 403, Text("2")},
        FieldCase{"user last time", After<UserRecord>([](auto& r) { r.SetLastTime("21:10"); }), 419, Text("21:10")},
        FieldCase{"user last date", After<UserRecord>([](auto& r) { r.SetLastDate("12-20-26"); }), 425, Text("12-20-26")},
        FieldCase{"user attribute", After<UserRecord>([](auto& r) { r.SetAttribute(0x08); }), 434, {0x08}},
        FieldCase{"user attribute 2", After<UserRecord>([](auto& r) { r.SetAttribute2(0x02); }), 435, {0x02}},
        FieldCase{"user flags D", After<UserRecord>([](auto& r) { r.SetFlags(3, 0x81); }), 439, {0x81}},
        FieldCase{"user credit", After<UserRecord>([](auto& r) { r.SetCredit(5); }), 440, {5, 0, 0, 0}},
        FieldCase{"user pending credit", After<UserRecord>([](auto& r) { r.SetPendingCredit(6); }), 444, {6, 0, 0, 0}},
        FieldCase{"user messages posted", After<UserRecord>([](auto& r) { r.SetMessagesPosted(23); }), 448, {23, 0}},
        FieldCase{"user last read", After<UserRecord>([](auto& r) { r.SetLastRead(7); }), 452, {7, 0, 0, 0}},
        FieldCase{"user calls", After<UserRecord>([](auto& r) { r.SetCalls(0x00011170); }), 456, {0x70, 0x11, 1, 0}},
        FieldCase{"user uploads", After<UserRecord>([](auto& r) { r.SetUploads(4); }), 460, {4, 0, 0, 0}},
        FieldCase{"user downloads", After<UserRecord>([](auto& r) { r.SetDownloads(31); }), 464, {31, 0, 0, 0}},
        FieldCase{"user kb up", After<UserRecord>([](auto& r) { r.SetUploadsKb(612); }), 468, {0x64, 2, 0, 0}},
        FieldCase{"user kb down", After<UserRecord>([](auto& r) { r.SetDownloadsKb(5120); }), 472, {0, 0x14, 0, 0}},
        FieldCase{"user kb today", After<UserRecord>([](auto& r) { r.SetTodayKb(140); }), 476, {140, 0, 0, 0}},
        FieldCase{"user screen length", After<UserRecord>([](auto& r) { r.SetScreenLength(24); }), 482, {24, 0}},
        FieldCase{"user byte 484", After<UserRecord>([](auto& r) { r.SetPasswordChangeCalls(9); }), 484, {9}},
        FieldCase{"user group", After<UserRecord>([](auto& r) { r.SetGroup(0x0203); }), 485, {3, 2}},
        FieldCase{"user first date", After<UserRecord>([](auto& r) { r.SetFirstDate("03-14-24"); }), 887, Text("03-14-24")},
        FieldCase{"user birth date", After<UserRecord>([](auto& r) { r.SetBirthDate("04-17-88"); }), 896, Text("04-17-88")},
        FieldCase{"user subscription", After<UserRecord>([](auto& r) { r.SetSubscriptionDate("01-01-27"); }), 905, Text("01-01-27")},
        FieldCase{"user date format", After<UserRecord>([](auto& r) { r.SetDateFormat(2); }), 916, {2}},
        FieldCase{"user forward to", After<UserRecord>([](auto& r) { r.SetForwardTo("F"); }), 917, Text("F")},
        FieldCase{"user message area", After<UserRecord>([](auto& r) { r.SetMessageArea(0x0102); }), 953, {2, 1}},
        FieldCase{"user file area", After<UserRecord>([](auto& r) { r.SetFileArea(0x0304); }), 955, {4, 3}},
        FieldCase{"user protocol", After<UserRecord>([](auto& r) { r.SetDefaultProtocol('Z'); }), 957, {'Z'}},
        FieldCase{"user file group", After<UserRecord>([](auto& r) { r.SetFileGroup(5); }), 958, {5, 0}},
        FieldCase{"user byte 960", After<UserRecord>([](auto& r) { r.SetBirthDateCheckCalls(8); }), 960, {8}},
        FieldCase{"user sex", After<UserRecord>([](auto& r) { r.SetSex(2); }), 961, {2}},
        FieldCase{"exit login time", After<ExitInfoRecord>([](auto& r) { r.SetLoginTime("14:05"); }), 1278, Text("14:05")},
        FieldCase{"exit user number", After<ExitInfoRecord>([](auto& r) { r.SetUserRecordNumber(7); }), 1299, {7, 0}},
        FieldCase{"exit download limit", After<ExitInfoRecord>([](auto& r) { r.SetDownloadLimit(2048); }), 1305, {0, 8}},
        FieldCase{"exit error free", After<ExitInfoRecord>([](auto& r) { r.SetErrorFree(true); }), 1971, {1}},
        FieldCase{"exit sysop next", After<ExitInfoRecord>([](auto& r) { r.SetSysopNext(true); }), 1972, {1}},
        FieldCase{"exit EMSI", After<ExitInfoRecord>([](auto& r) { r.SetEmsi(true); }), 1973, {1}},
        FieldCase{"exit EMSI text 1", After<ExitInfoRecord>([](auto& r) { r.SetEmsiText1("a"); }), 2097, Text("a")},
        FieldCase{"exit EMSI text 2", After<ExitInfoRecord>([](auto& r) { r.SetEmsiText2("b"); }), 2138, Text("b")},
        FieldCase{"useron name", After<UserOnRecord>([](auto& r) { r.SetName("N"); }), 0, Text("N")},
        FieldCase{"useron handle", After<UserOnRecord>([](auto& r) { r.SetHandle("H"); }), 36, Text("H")},
        FieldCase{"useron node", After<UserOnRecord>([](auto& r) { r.SetNode(4); }), 72, {4}},
        FieldCase{"useron speed", After<UserOnRecord>([](auto& r) { r.SetSpeed(9600); }), 73, {0x80, 0x25}},
        FieldCase{"useron city", After<UserOnRecord>([](auto& r) { r.SetCity("C"); }), 75, Text("C")},
        FieldCase{"useron status", After<UserOnRecord>([](auto& r) { r.SetStatus(255); }), 101, {255}},
        FieldCase{"useron attribute", After<UserOnRecord>([](auto& r) { r.SetAttribute(3); }), 102, {3}},
        FieldCase{"limits security", After<LimitsRecord>([](auto& r) { r.SetSecurity(50); }), 0, {50, 0}},
        FieldCase{"limits daily time", After<LimitsRecord>([](auto& r) { r.SetDailyTime(90); }), 2, {90, 0}},
        FieldCase{"limits 300", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(300, 9); }), 4, {9, 0}},
        FieldCase{"limits 14400", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(14400, 9); }), 18, {9, 0}},
        FieldCase{"limits 38400", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(38400, 9); }), 24, {9, 0}},
        FieldCase{"limits 21600", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(21600, 9); }), 38, {9, 0}},
        FieldCase{"limits 57600", After<LimitsRecord>([](auto& r) { r.SetDownloadLimit(57600, 9); }), 46, {9, 0}},
        FieldCase{"limits word 28", After<LimitsRecord>([](auto& r) { r.SetWord28(1); }), 28, {1, 0}},
        FieldCase{"limits word 30", After<LimitsRecord>([](auto& r) { r.SetWord30(2); }), 30, {2, 0}},
        FieldCase{"modem port", After<ModemRecord>([](auto& r) { r.SetPort(2); }), 0, {2}},
        FieldCase{"event status", After<EventRecord>([](auto& r) { r.SetStatus(1); }), 0, {1}},
        FieldCase{"event start", After<EventRecord>([](auto& r) { r.SetStartTime("23:30"); }), 1, Text("23:30")},
        FieldCase{"event shown byte", After<EventRecord>([](auto& r) { r.SetErrorLevel(7); }), 7, {7}}),
    [](const auto& info) {
      // Googletest accepts only letters, digits and underscores in a parameter name, and the names
      // must be unique within the suite. "Alt-F10 command" becomes Alt_F10_command.
      std::string n = info.param.name;
      // The cast matters because isalnum is undefined for a negative char other than EOF.
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The name field is 36 bytes, a length byte and 35 characters, and the city starts right after it
// at offset 36. Fifty characters written uncut would take bytes 0 to 50 and run over the city.
TEST(RecordsTest, TextIsCutToItsFieldAndLeavesTheNextFieldAlone) {
  UserRecord u;
  u.SetCity("x");  // the field after the name
  // Set after the city on purpose: in the other order the city's setter would cover up any
  // overrun.
  u.SetName(std::string(50, 'N'));
  // The length byte has to be cut along with the characters; if it stayed at 50, the name would
  // not read back as 35 of them.
  EXPECT_EQ(u.Name(), std::string(35, 'N'));
  EXPECT_EQ(u.City(), "x");
}

// The user record sits at offset 241 of the exit record and is changed by taking it out, editing
// it and putting it back. That round trip must keep the bytes no setter knows about, or writing
// the exit record would lose data of other programs.
TEST(RecordsTest, UserRecordInsideExitInfoKeepsEveryOtherByte) {
  ExitInfoRecord e;
  // Gives each byte its index modulo 256, so a block copied to or from a place a few bytes off no
  // longer matches. A zeroed record would hide such a shift.
  for (size_t i = 0; i < e.bytes.size(); ++i) e.bytes[i] = static_cast<uint8_t>(i);
  const ExitInfoRecord before = e;
  UserRecord u = e.User();
  EXPECT_EQ(u.bytes[0], 241 & 0xFF);
  // Touches the copy in u; the exit record changes when SetUser puts it back.
  u.SetSecurity(0);
  e.SetUser(u);
  for (size_t i = 0; i < e.bytes.size(); ++i) {
    // Security is a word at 450 in the user record, so here it is bytes 691 and 692. They held 179
    // and 180 and are the two that may differ; the last check covers them.
    if (i == 241 + 450 || i == 241 + 451) continue;
    // Stops at the first difference, since a shifted copy would otherwise report about a thousand
    // bytes.
    ASSERT_EQ(e.bytes[i], before.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(e.User().Security(), 0);
}

// Columns are two-byte words at offsets 4 to 26 and 38 to 48, which makes room for 12 + 6 = 18
// speeds. A speed added to kSpeeds needs an unused place among these, and the order in the file is
// not by speed: 38400 is at 24 but 21600 at 38.
TEST(RecordsTest, EverySpeedHasItsOwnDownloadColumn) {
  std::set<size_t> offsets;
  for (uint32_t speed : LimitsRecord::kSpeeds) {
    size_t off = LimitsRecord::ColumnOffset(speed);
    // An odd offset would straddle two words, and one below 4 would hit the security level at 0 or
    // the daily time at 2.
    EXPECT_TRUE(off >= 4 && off <= 48 && off % 2 == 0) << speed;
    EXPECT_FALSE(off > 26 && off < 38) << speed;  // 28..36 hold other values
    offsets.insert(off);
  }
  // The set drops duplicates, so two speeds sharing a column make it smaller than the list.
  EXPECT_EQ(offsets.size(), LimitsRecord::kSpeeds.size());
  // 115200 has no column in the file, so HasColumn must say so; a caller has to ask it before
  // relying on a limit for such a speed.
  EXPECT_FALSE(LimitsRecord{}.HasColumn(115200));
}

}  // namespace
}  // namespace veluna
