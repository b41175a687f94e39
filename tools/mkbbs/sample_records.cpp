// The sample's record files: the BBS configuration, its users, limits, languages, protocols,
// areas and groups, and the node's exit information, events and modem settings.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/crc.h"
#include "mkbbs/sample_parts.h"
#include "session/records.h"

namespace veluna::sample_bbs {
namespace fs = std::filesystem;

namespace {

// Builds the sample's binary records in memory and writes each file as plain concatenated record
// images. WriteRecordFiles drives it: users, limits, areas, call totals, configuration, events and
// modem settings are made first, because later output is derived from them. The user index comes
// from the user list, the area index from the area list, and the exit information from the
// caller's record, the totals and the limits row for the caller's security. DOOR.SYS is then
// formatted from that exit information, so the two agree. A failed write ends the run with the
// earlier files already on disk.
template <size_t N>
void Append(std::string& file, const RecordImage<N>& record) {
  file.append(reinterpret_cast<const char*>(record.Data()), N);
}

// Record must be a RecordImage<N> or derive from one, as Append deduces N from it. Nothing
// separates the images, so record i, counted from 0, starts at byte i * N, and the vector's order
// is the order on disk.
template <typename Record>
bool WriteRecords(const fs::path& file, const std::vector<Record>& records, std::string& error) {
  std::string bytes;
  for (const Record& r : records) Append(bytes, r);
  return WriteWholeFile(file, bytes, error);
}

// --- BBS configuration ---

struct DayHours {
  const char* start;
  const char* end;
};

// Sunday first. All day ends at 24:00, so the day's last minute is inside the hours too. The
// evening table has windows that end past midnight.
constexpr std::array<DayHours, 7> kAllDayHours = {{{"00:00", "24:00"}, {"00:00", "24:00"},
                                                   {"00:00", "24:00"}, {"00:00", "24:00"},
                                                   {"00:00", "24:00"}, {"00:00", "24:00"},
                                                   {"00:00", "24:00"}}};
// An end earlier than its start belongs to the next day: Friday, index 5, runs from 18:00 to 01:00
// on Saturday.
constexpr std::array<DayHours, 7> kEveningHours = {{{"10:00", "22:00"}, {"18:00", "23:30"},
                                                    {"18:00", "23:30"}, {"18:00", "23:30"},
                                                    {"18:00", "23:30"}, {"18:00", "01:00"},
                                                    {"10:00", "02:00"}}};

struct Address {
  uint16_t zone, net, node, point;
};
constexpr std::array<Address, 2> kAddresses = {{{2, 2440, 17, 0}, {1, 154, 220, 3}}};

ConfigRecord SampleConfig(const Plan& plan) {
  const BbsPaths& b = plan.bbs;
  ConfigRecord c;
  c.SetVersion(0x0203);
  const auto& hours = plan.options.page_hours_all_day ? kAllDayHours : kEveningHours;
  for (int day = 0; day < 7; ++day) {
    c.SetPageStart(day, hours[day].start);
    c.SetPageEnd(day, hours[day].end);
  }
  c.SetTextPath(b.text);
  c.SetAttachPath(b.attach);
  c.SetMessageBasePath(b.msgbase);
  for (size_t i = 0; i < kAddresses.size(); ++i) {
    // The view covers the record's own bytes, so slot i is filled in place with 16-bit words at
    // byte offsets 0, 2, 4 and 6. The first slot becomes 2, 2440, 17, 0.
    Bytes a = c.Address(static_cast<int>(i));
    SetU16(a, 0, kAddresses[i].zone);
    SetU16(a, 2, kAddresses[i].net);
    SetU16(a, 4, kAddresses[i].node);
    SetU16(a, 6, kAddresses[i].point);
  }
  c.SetBbsName("The Quiet Lighthouse");
  c.SetSysopName(kSysopName);
  c.SetLogFileName(b.system_log);
  c.SetInactivityTimeout(180);
  c.SetMaxPages(3);
  c.SetPageLength(20);
  c.SetFreezeChatTime(true);
  c.SetDefaultColour(0x07);
  c.SetStatusNormalForeground(0);
  c.SetStatusNormalBackground(7);
  c.SetStatusHighlightForeground(15);
  c.SetStatusHighlightBackground(1);
  c.SetShortLogStyle(false);
  c.SetAskPageReason(true);
  // Xmodem, Xmodem/1K, Xmodem/1K-g, Ymodem, Ymodem-g, Zmodem; the streaming ones only on
  // error-free connections.
  constexpr std::array<uint8_t, 6> kAvailability = {1, 1, 2, 1, 2, 1};
  for (int i = 0; i < 6; ++i) c.SetProtocolAvailability(i, kAvailability[i]);
  c.SetSemaphorePath(b.semaphore);
  return c;
}

SysInfoRecord SampleSysInfo() {
  SysInfoRecord s;
  s.SetTotalCalls(4711);
  s.SetLastCaller("Tobias Fenwright");
  return s;
}

// --- Users ---

struct UserFacts {
  const char* name;
  const char* handle;
  const char* city;
  uint16_t security;
  uint8_t attribute;   // bit 0 deleted, bit 3 ANSI, bit 6 full-screen editor
  uint8_t attribute2;  // bit 1 AVATAR, bit 4 page priority
  uint32_t calls;
  uint8_t sex;
  const char* birth_date;
};

// The masks belong to two bytes: ANSI and deleted go into attribute, AVATAR and page priority into
// attribute2. A mask put in the wrong byte compiles but sets an unrelated bit.
constexpr uint8_t kAnsiBit = 1 << 3, kDeletedBit = 1 << 0, kAvatarBit = 1 << 1,
                  kPagePriorityBit = 1 << 4;

// Fields not set here keep the value a new UserRecord has; SysopUser and CallerUser add their
// extra ones afterwards.
UserRecord MakeUser(const UserFacts& f) {
  UserRecord u;
  u.SetName(f.name);
  u.SetHandle(f.handle);
  u.SetCity(f.city);
  u.SetSecurity(f.security);
  u.SetAttribute(f.attribute);
  u.SetAttribute2(f.attribute2);
  u.SetCalls(f.calls);
  u.SetSex(f.sex);
  u.SetBirthDate(f.birth_date);
  u.SetScreenLength(24);
  u.SetLanguage(1);
  u.SetDateFormat(2);
  u.SetMessageArea(kHudsonArea);
  u.SetFileArea(1);
  u.SetFileGroup(1);
  u.SetMessageGroup(1);
  u.SetDefaultProtocol('Z');
  u.SetFirstDate("03-14-24");
  u.SetLastDate("12-20-26");
  u.SetLastTime("21:10");
  return u;
}

UserRecord SysopUser() {
  UserRecord u = MakeUser({kSysopName, "Lampwright", "Lowmoor Quay", 255, kAnsiBit,
                           kPagePriorityBit, 912, 1, "06-02-79"});
  u.SetOrganisation("The Quiet Lighthouse");
  return u;
}

// The two terminal flags sit in separate bytes, hence a pair of functions: kAnsi yields 0x08 and
// 0, kAvatar 0 and 0x02, any other terminal 0 and 0.
uint8_t TerminalAttribute(SampleTerminal t) { return t == SampleTerminal::kAnsi ? kAnsiBit : 0; }
uint8_t TerminalAttribute2(SampleTerminal t) {
  return t == SampleTerminal::kAvatar ? kAvatarBit : 0;
}

UserRecord CallerUser(const SampleBbsOptions& o) {
  UserRecord u = MakeUser({kCallerName, o.caller_handle ? kCallerHandle : "", kCallerCity,
                           kCallerSecurity, TerminalAttribute(o.terminal),
                           TerminalAttribute2(o.terminal), 87, 2, "04-17-88"});
  u.SetOrganisation("Lowmoor Sailing Club");
  u.SetAddressLine(0, "7 Ropewalk Lane");
  u.SetAddressLine(1, "Lowmoor Quay");
  u.SetAddressLine(2, "LQ4 9TD");
  u.SetComment("Asks about the tide tables every week.");
  u.SetDataPhone("+44-1632-960417");
  u.SetVoicePhone("+44-1632-960418");
  u.SetFlags(0, 0x05);
  u.SetMessagesPosted(23);
  u.SetLastRead(118);
  u.SetUploads(4);
  u.SetDownloads(31);
  u.SetUploadsKb(612);
  u.SetDownloadsKb(5120);
  u.SetTodayKb(140);
  u.SetMinutesUsedToday(12);
  return u;
}

std::vector<UserRecord> SampleUsers(const SampleBbsOptions& o) {
  // The position is the user's record number, counted from 0. The caller stands at index 1, and
  // kCallerRecord has to name that place, because WriteRecordFiles picks the caller by it and
  // SampleExitInfo stores it.
  return {SysopUser(), CallerUser(o),
          MakeUser({"Hollis Breck", "Quill", "Saltmarsh", 20, kDeletedBit | kAnsiBit, 0, 3, 0,
                    "11-30-91"}),
          MakeUser({"Tobias Fenwright", "", "Eastcombe", 20, 0, 0, 14, 1, "02-08-66"})};
}

std::vector<UserIndexRecord> UserIndex(const std::vector<UserRecord>& users) {
  std::vector<UserIndexRecord> index;
  for (const UserRecord& u : users) {
    // One entry per user in the same order, so entry i of USERSIDX.BBS belongs to record i of
    // USERS.BBS. A user without a handle still gets an entry.
    UserIndexRecord r;
    r.SetNameCrc(UpperNameCrc32(u.Name()));
    r.SetHandleCrc(UpperNameCrc32(u.Handle()));
    index.push_back(r);
  }
  return index;
}

// --- Limits, languages, protocols ---

struct LimitFacts {
  uint16_t security, daily_minutes;
};
// LimitsOf looks for an exact level, so each level used in SampleUsers (20, kCallerSecurity, 255)
// has a row here. The first row doubles as its fallback.
constexpr std::array<LimitFacts, 5> kLimits = {
    {{10, 30}, {20, 60}, {kCallerSecurity, 90}, {100, 120}, {255, 999}}};

// Each speed's column gets its own value, so the column a speed picks can be seen: a tenth of
// the speed, scaled by the security level; the local column 100 per level.
uint16_t DownloadLimitFor(uint16_t security, uint32_t speed) {
  // Multiplies before dividing, since security / kCallerSecurity alone would truncate to 0 for
  // lower levels. At 14400 the caller's level gives 1440; the local column at level 20 gives 2000.
  uint32_t kb = speed == 0 ? 100u * security : speed / 10 * security / kCallerSecurity;
  // Clamped because the field has 16 bits: 70000 becomes 65535, where a bare cast would wrap to
  // 4464.
  return static_cast<uint16_t>(std::min<uint32_t>(kb, 65535));
}

std::vector<LimitsRecord> SampleLimits() {
  std::vector<LimitsRecord> limits;
  for (const LimitFacts& f : kLimits) {
    LimitsRecord r;
    r.SetSecurity(f.security);
    r.SetDailyTime(f.daily_minutes);
    for (uint32_t speed : LimitsRecord::kSpeeds)
      r.SetDownloadLimit(speed, DownloadLimitFor(f.security, speed));
    r.SetWord28(f.security / 5);
    r.SetWord30(f.security / 10);
    limits.push_back(r);
  }
  return limits;
}

std::vector<LanguageRecord> SampleLanguages(const Plan& plan) {
  LanguageRecord english;
  english.SetName("English");
  english.SetTextFile(plan.bbs.language_file);
  return {english};
}

std::vector<ProtocolRecord> SampleProtocols() {
  std::vector<ProtocolRecord> protocols(ProtocolRecord::kCount);
  protocols[0].SetName("Kermit");
  protocols[0].SetKey('K');
  protocols[0].SetAttribute(1);
  // Listed but not offered: only attribute 1 counts.
  protocols[1].SetName("Telink");
  protocols[1].SetKey('T');
  protocols[1].SetAttribute(2);
  return protocols;
}

// --- Message areas, groups, file areas ---

constexpr uint8_t kAttachesBit = 1 << 2, kAliasesBit = 1 << 3, kJamBit = 1 << 7;

// AreaIndex turns the position in this list into the record number, so hudson is record 1 and jam
// record 2, whatever their area numbers are. Only jam has kJamBit, and it alone is given a base
// path.
std::vector<MessageAreaRecord> SampleAreas(const Plan& plan) {
  MessageAreaRecord hudson;
  hudson.SetAreaNum(kHudsonArea);
  hudson.SetName("Letters to the Sysop");
  hudson.SetTyp(0);
  hudson.SetMsgKinds(0);
  hudson.SetAttribute(kAttachesBit);
  hudson.SetWriteSecurity(10);
  hudson.SetSysopSecurity(100);
  hudson.SetAkaAddress(0);

  MessageAreaRecord jam;
  jam.SetAreaNum(kJamArea);
  jam.SetName("Harbour Chatter");
  jam.SetTyp(0);
  jam.SetMsgKinds(0);
  jam.SetAttribute(kJamBit | kAliasesBit | kAttachesBit);
  jam.SetWriteSecurity(20);
  jam.SetSysopSecurity(100);
  jam.SetAkaAddress(1);
  jam.SetJamBase(plan.bbs.jam_base);
  return {hudson, jam};
}

// MESSAGES.RDX: word n - 1 holds the record number (from 1) of area n.
std::string AreaIndex(const std::vector<MessageAreaRecord>& areas) {
  // The index is sized by the highest area number, not by the count, so unused numbers leave a 0
  // word, which no record has. Areas 1 and 5 in that order give ten bytes holding the words 1, 0,
  // 0, 0, 2. Area numbers must be at least 1, as n - 1 is the word's index; of two areas with the
  // same number the later one wins.
  uint16_t highest = 0;
  for (const MessageAreaRecord& a : areas) highest = std::max(highest, a.AreaNum());
  std::string rdx(2 * highest, '\0');
  Bytes words(reinterpret_cast<uint8_t*>(rdx.data()), rdx.size());
  for (size_t i = 0; i < areas.size(); ++i)
    SetU16(words, 2 * (areas[i].AreaNum() - 1), static_cast<uint16_t>(i + 1));
  return rdx;
}

GroupRecord Group(const char* name) {
  GroupRecord g;
  g.SetName(name);
  return g;
}

FileAreaRecord FileArea(const char* name) {
  FileAreaRecord f;
  f.SetName(name);
  return f;
}

// --- The node's files ---

ExitInfoRecord SampleExitInfo(const SampleBbsOptions& o, const UserRecord& caller,
                              const SysInfoRecord& sysinfo, const LimitsRecord& limits) {
  ExitInfoRecord e;
  e.SetSpeed(o.caller_speed);
  e.SetSysInfo(sysinfo);
  e.SetUser(caller);
  e.SetLoginTime("14:05");
  e.SetTimeLimit(kCallerTimeLimit);
  e.SetUserRecordNumber(kCallerRecord);
  e.SetPagesMade(0);
  // A connect speed without its own column uses the 14400 one, so 14400 has to stay among the
  // speeds SampleLimits fills. The limits row passed in must be the one for the caller's security.
  uint32_t column = limits.HasColumn(o.caller_speed) ? o.caller_speed : 14400;
  e.SetDownloadLimit(limits.DownloadLimit(column));
  e.SetWantsChat(false);
  e.SetErrorFree(o.caller_speed != 0);
  e.SetStatusPage(1);
  return e;
}

std::vector<EventRecord> SampleEvents() {
  std::vector<EventRecord> events(EventRecord::kCount);
  events[0].SetStatus(EventRecord::kActive);  // nightly maintenance
  events[0].SetStartTime("03:00");
  events[0].SetErrorLevel(30);
  // One bit a day, from bit 0 for Sunday to bit 6 for Saturday: 0x7F sets all seven, and 1 << 6
  // below is Saturday alone.
  events[0].SetDays(0x7F);
  events[1].SetStatus(EventRecord::kActive);  // Saturday's mail run
  events[1].SetStartTime("23:45");
  events[1].SetErrorLevel(40);
  events[1].SetDays(1 << 6);
  events[2].SetStatus(0);  // switched off
  events[2].SetStartTime("12:00");
  events[2].SetErrorLevel(50);
  events[2].SetDays(0x7F);
  return events;
}

// The 52 lines of DOOR.SYS, from the same values as the exit information.
std::string DoorSys(const Plan& plan, const ExitInfoRecord& e, const ConfigRecord& config,
                    const std::vector<EventRecord>& events, const ModemRecord& modem) {
  const SampleBbsOptions& o = plan.options;
  UserRecord u = e.User();
  auto n = [](uint32_t v) { return std::to_string(v); };
  bool plain = !u.Ansi() && !u.Avatar();
  // A value is known by its line number, so empty strings hold the place of unused lines and no
  // entry can be dropped. The time limit appears in seconds and then in minutes: 45 minutes would
  // give 2700 and 45. The protocol is a character code and is cast to char, since n() would print
  // 'Z' as 90.
  std::vector<std::string> lines = {
      o.caller_speed == 0 ? "COM0:" : "COM" + n(modem.Port()) + ":", n(o.caller_speed), "8",
      n(o.node), n(modem.MaxSpeed()), "Y", "N", "N", "N", u.Name(), u.City(), u.VoicePhone(),
      u.DataPhone(), "", n(u.Security()), n(u.Calls()), u.LastDate(), n(e.TimeLimit() * 60u),
      n(e.TimeLimit()), plain ? "NG" : "GR", n(u.ScreenLength()), "N", "", "",
      u.SubscriptionDate(), n(e.UserRecordNumber()), std::string(1, char(u.DefaultProtocol())),
      n(u.Uploads()), n(u.Downloads()), n(u.TodayKb()), n(e.DownloadLimit()), u.BirthDate(),
      plan.bbs.msgbase, plan.bbs.msgbase, config.SysopName(), u.Handle(),
      events.front().StartTime(), e.ErrorFree() ? "Y" : "N", "N", "Y", n(config.DefaultColour()),
      "0", "", e.LoginTime(), u.LastTime(), "32768", "0", n(u.UploadsKb()), n(u.DownloadsKb()),
      u.Comment(), "0", n(u.MessagesPosted())};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

ModemRecord SampleModem() {
  ModemRecord m;
  m.SetPort(1);
  m.SetMaxSpeed(38400);
  return m;
}

// Returns a reference into limits, so the vector must outlive the result and must not be empty. An
// unlisted security falls back to the first row, level 10 in this sample.
const LimitsRecord& LimitsOf(const std::vector<LimitsRecord>& limits, uint16_t security) {
  for (const LimitsRecord& r : limits)
    if (r.Security() == security) return r;
  return limits.front();
}

}  // namespace

bool WriteRecordFiles(const Plan& plan, std::string& error) {
  const SampleBbsLayout& l = plan.layout;
  const fs::path& sys = l.system_dir;
  std::vector<UserRecord> users = SampleUsers(plan.options);
  std::vector<LimitsRecord> limits = SampleLimits();
  std::vector<MessageAreaRecord> areas = SampleAreas(plan);
  SysInfoRecord sysinfo = SampleSysInfo();

  ConfigRecord config = SampleConfig(plan);
  std::vector<EventRecord> events = SampleEvents();
  ModemRecord modem = SampleModem();

  bool ok = WriteRecords(sys / "CONFIG.RA", std::vector{config}, error) &&
            WriteRecords(sys / "SYSINFO.BBS", std::vector{sysinfo}, error) &&
            WriteRecords(sys / "LIMITS.RA", limits, error) &&
            WriteRecords(sys / "LANGUAGE.RA", SampleLanguages(plan), error) &&
            WriteRecords(sys / "PROTOCOL.RA", SampleProtocols(), error) &&
            WriteRecords(sys / "MESSAGES.RA", areas, error) &&
            WriteWholeFile(sys / "MESSAGES.RDX", AreaIndex(areas), error) &&
            WriteRecords(sys / "FGROUPS.RA", std::vector{Group("Harbour Files")}, error) &&
            WriteRecords(sys / "MGROUPS.RA", std::vector{Group("Local Mail")}, error) &&
            WriteRecords(sys / "FILES.RA", std::vector{FileArea("Charts and Tide Tables")}, error) &&
            WriteRecords(l.msgbase_dir / "USERS.BBS", users, error) &&
            WriteRecords(l.msgbase_dir / "USERSIDX.BBS", UserIndex(users), error) &&
            WriteRecords(l.node_dir / "EVENTS.RA", events, error) &&
            WriteRecords(l.node_dir / "MODEM.RA", std::vector{modem}, error);
  if (!ok) return false;

  // Files of an earlier sample that this one has not are removed, so the door does not find them.
  std::error_code ec;
  // Passing ec keeps remove from throwing, and a file that is not there is no error. Both calls
  // must stay ahead of the writes below, or they would delete the new files.
  fs::remove(l.node_dir / "EXITINFO.BBS", ec);
  fs::remove(l.node_dir / "DOOR.SYS", ec);
  const UserRecord& caller = users[kCallerRecord];
  // Built even when EXITINFO.BBS is switched off, because DoorSys takes the caller, the limits and
  // the login time from it.
  ExitInfoRecord exit_info =
      SampleExitInfo(plan.options, caller, sysinfo, LimitsOf(limits, caller.Security()));
  if (plan.options.exit_info &&
      !WriteRecords(l.node_dir / "EXITINFO.BBS", std::vector{exit_info}, error))
    return false;
  // door_sys can hold back DOOR.SYS for node 1 alone; any other node gets the file whatever the
  // option says.
  if (plan.options.node == 1 && !plan.options.door_sys) return true;
  return WriteWholeFile(l.node_dir / "DOOR.SYS", DoorSys(plan, exit_info, config, events, modem),
                        error);
}

}  // namespace veluna::sample_bbs
