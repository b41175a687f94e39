#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/records.h"

namespace veluna {
namespace {

TEST(RecordsTest, EveryRecordHasTheSizeOfItsFile) {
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
  EXPECT_EQ(ExitInfoRecord::kSize, 2363u);
  EXPECT_EQ(UserRecord::kSize, 1016u);
}

// A setter writes its field at the documented offset: a length byte then the characters for
// texts, little-endian bytes for numbers.
struct FieldCase {
  const char* name;
  std::function<std::vector<uint8_t>()> write;  // the whole image after one setter on zeros
  size_t offset;
  std::vector<uint8_t> expected;
};

template <typename R>
std::function<std::vector<uint8_t>()> After(std::function<void(R&)> set) {
  return [set] {
    R r;
    set(r);
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.end());
  };
}

class FieldOffsetTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldOffsetTest, SetterWritesOnlyItsField) {
  const FieldCase& c = GetParam();
  std::vector<uint8_t> image = c.write();
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(image[c.offset + i], c.expected[i]) << c.name << " byte " << i;
  }
  for (size_t i = 0; i < image.size(); ++i) {
    if (i >= c.offset && i < c.offset + c.expected.size()) continue;
    EXPECT_EQ(image[i], 0) << c.name << " touched byte " << i;
  }
}

std::vector<uint8_t> Text(const std::string& s) {
  std::vector<uint8_t> v(s.size() + 1);
  v[0] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), v.begin() + 1);
  return v;
}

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
        FieldCase{"area JAM base", After<MessageAreaRecord>([](auto& r) { r.SetJamBase("J"); }), 145, Text("J")}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(RecordsTest, TextIsCutToItsFieldAndLeavesTheNextFieldAlone) {
  UserRecord u;
  u.SetCity("x");  // the field after the name
  u.SetName(std::string(50, 'N'));
  EXPECT_EQ(u.Name(), std::string(35, 'N'));
  EXPECT_EQ(u.City(), "x");
}

TEST(RecordsTest, UserRecordInsideExitInfoKeepsEveryOtherByte) {
  ExitInfoRecord e;
  for (size_t i = 0; i < e.bytes.size(); ++i) e.bytes[i] = static_cast<uint8_t>(i);
  const ExitInfoRecord before = e;
  UserRecord u = e.User();
  EXPECT_EQ(u.bytes[0], 241 & 0xFF);
  u.SetSecurity(0);
  e.SetUser(u);
  for (size_t i = 0; i < e.bytes.size(); ++i) {
    if (i == 241 + 450 || i == 241 + 451) continue;
    ASSERT_EQ(e.bytes[i], before.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(e.User().Security(), 0);
}

TEST(RecordsTest, EverySpeedHasItsOwnDownloadColumn) {
  std::set<size_t> offsets;
  for (uint32_t speed : LimitsRecord::kSpeeds) {
    size_t off = LimitsRecord::ColumnOffset(speed);
    EXPECT_TRUE(off >= 4 && off <= 48 && off % 2 == 0) << speed;
    EXPECT_FALSE(off > 26 && off < 38) << speed;  // 28..36 hold other values
    offsets.insert(off);
  }
  EXPECT_EQ(offsets.size(), LimitsRecord::kSpeeds.size());
  EXPECT_FALSE(LimitsRecord{}.HasColumn(115200));
}

}  // namespace
}  // namespace veluna
