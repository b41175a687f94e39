// The door on the sample BBS with one of the files it reads missing, empty, a byte short or
// filled with garbage, and a caller who goes through the dialogue to a letter to the sysop. The
// door ends with the code the BBS expects, tells the sysop what it could not read, keeps the
// letters already in the bases, and leaves every file it writes whole.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/dialogue_rig.h"
#include "message/hudson_base.h"
#include "message/hudson_reader.h"
#include "message/jam_base.h"
#include "message/jam_reader.h"
#include "session/exit.h"
#include "session/records.h"
#include "support/helpers.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using namespace sample_bbs;

enum Damage { kMissing, kEmpty, kShort, kGarbage };
constexpr const char* kDamageNames[] = {"Missing", "Empty", "ShortByOne", "Garbage"};

// What the caller does, by what the door should let the caller do.
enum class Route {
  kNone,          // the door ends at its start
  kLetter,        // reason, page, menu, the letter saved, Enter
  kLocalLetter,   // the same at the local keyboard of a local session
  kReasonOnly,    // the reason is all the door takes
  kAreaRefused,   // the menu's message entry finds no area and the caller quits
  kBaseFails,     // the base does not open after the subject; the caller quits
  kSaveFails,     // the letter is written but the base does not take it; the caller quits
  kOvertryLetter, // too many pages: the prompt, then the letter
  kEmergency,     // an emergency page, then the caller quits
  kHoursClosed,   // outside the page hours: the prompt, then the caller quits
};

struct Outcome {
  Route route = Route::kLetter;
  int code = 0;
  bool exit_info = true;  // EXITINFO.BBS written back
  bool saved = true;      // the caller's letter is in the area's base
  // Part of what the sysop is shown, in capitals; "" nothing at all; null: not looked at.
  const char* shown = "";
  bool any = false;  // garbage that leads anywhere: only that the door ends and leaves whole files
};

const Outcome kSaved;
const Outcome kAnything = {Route::kLetter, 0, false, false, nullptr, true};

Outcome Shown(const char* text, Outcome o = kSaved) {
  o.shown = text;
  return o;
}
Outcome Ends(Route route, int code, bool exit_info, bool saved, const char* shown) {
  return Outcome{route, code, exit_info, saved, shown, false};
}

using Paths = std::function<std::vector<fs::path>(const SampleBbsLayout&)>;

struct DamagedFile {
  const char* name;
  Paths files;  // the file the door reads first; for kMissing every one of them goes
  Outcome outcomes[4];
  bool of_the_base = false;  // a file of the letter's base: the letter in it may go with it
  uint16_t area = kHudsonArea;
  std::function<void(SampleBbsOptions&)> options = nullptr;
  std::function<void(const SampleBbsLayout&)> prepare = nullptr;
};

void PrintTo(const DamagedFile& f, std::ostream* os) { *os << f.name; }

Paths In(fs::path SampleBbsLayout::*dir, std::vector<std::string> names) {
  return [dir, names](const SampleBbsLayout& l) {
    std::vector<fs::path> paths;
    for (const std::string& name : names) paths.push_back(l.*dir / name);
    return paths;
  };
}

// A display file: the ANSI caller's variant first, then the others it falls back to.
Paths Screen(const std::string& base) {
  std::vector<std::string> names;
  for (const char* ext : {".ANS", ".ASC", ".AVT", ".PCB", ".RIP"}) names.push_back(base + ext);
  return In(&SampleBbsLayout::door_dir, names);
}

Paths JamFile(const char* ext) {
  return [ext](const SampleBbsLayout& l) { return std::vector<fs::path>{fs::path(l.jam_base).concat(ext)}; };
}

uint32_t SeedOf(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

void Apply(Damage damage, const std::vector<fs::path>& files) {
  const fs::path& file = files.front();
  std::string bytes = ReadTextFile(file);
  switch (damage) {
    case kMissing:
      for (const fs::path& f : files) fs::remove(f);
      return;
    case kEmpty: bytes.clear(); break;
    case kShort: bytes.resize(bytes.empty() ? 0 : bytes.size() - 1); break;
    case kGarbage: {
      std::mt19937 random(SeedOf(file.filename().string()));
      if (bytes.empty()) bytes.resize(512);
      for (char& c : bytes) c = static_cast<char>(random());
      break;
    }
  }
  WriteTextFile(file, bytes);
}

// Each base holds a letter from before the call.
void WriteEarlierLetters(TestDoor& t) {
  HudsonBase hudson;
  hudson.SetPath("001" + t.sample->msgbase_dir.string() + "/");
  JamBase jam;
  jam.SetPath(t.sample->jam_base.string());
  for (MessageBase* base : {static_cast<MessageBase*>(&hudson), static_cast<MessageBase*>(&jam)}) {
    ASSERT_TRUE(base->Open(t.door));
    base->NewMessage(t.door);
    base->SetFrom("An earlier caller");
    base->SetTo(kSysopName);
    base->SetSubject("Earlier letter");
    AddLine(*base, "Written before this call.");
    ASSERT_EQ(base->Save(t.door), 0);
    base->Unlock(t.door);
    base->Close();
  }
}

// The subjects a reader finds in the area's base; nothing when it finds the base damaged.
std::vector<std::string> Subjects(const SampleBbsLayout& l, uint16_t area, bool& damaged) {
  std::vector<std::string> subjects;
  if (area == kHudsonArea) {
    hudson_reader::Base b = hudson_reader::Read(l.msgbase_dir);
    damaged = !b.problems.empty();
    for (const auto& m : b.messages) subjects.push_back(m.subject);
  } else {
    jam_reader::Base b = jam_reader::Read(l.jam_base);
    damaged = !b.problems.empty();
    for (const auto& m : b.messages) subjects.push_back(m.Field(6));
  }
  return subjects;
}

bool Has(const std::vector<std::string>& subjects, const std::string& subject) {
  return std::find(subjects.begin(), subjects.end(), subject) != subjects.end();
}

std::vector<CallerStep> StepsOf(Route route) {
  const std::vector<CallerStep> letter = {kMessageEntry, kSubject, kText, kNoAttach, kEnter};
  std::vector<CallerStep> steps;
  switch (route) {
    case Route::kNone: return {};
    case Route::kLetter:
    case Route::kLocalLetter:
      steps = {kReason};
      steps.insert(steps.end(), letter.begin(), letter.end());
      return steps;
    case Route::kReasonOnly: return {kReason};
    case Route::kAreaRefused: return {kReason, kMessageEntry, kQuitFromEntryTwo};
    case Route::kBaseFails: return {kReason, kMessageEntry, kSubject, kEnter, kQuitFromEntryTwo};
    case Route::kSaveFails: return {kReason, kMessageEntry, kSubject, kText, kNoAttach, kEnter, kQuitFromEntryTwo};
    case Route::kOvertryLetter:
      steps = {kEnter};
      steps.insert(steps.end(), letter.begin(), letter.end());
      return steps;
    case Route::kEmergency:
      return {kReason, kEnter, {std::string(kEmergencyPassword) + "\r", "", nullptr}, {"8\r", "", nullptr}};
    case Route::kHoursClosed: return {kEnter, {"8\r", "", nullptr}};
  }
  return {};
}

bool IsRunTimeError(int code) {
  return code != exit_code::kOk && code != exit_code::kStartFailure && code != exit_code::kLockout &&
         code != exit_code::kCarrierLost && code != exit_code::kBreak;
}

size_t ErrorFileEntries(const std::string& text) {
  const std::string rule = std::string(50, '-') + "\r\n";
  size_t n = 0;
  for (size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, at + 1)) ++n;
  return n;
}

// Every system log of the BBS: whole lines only, each in the BBS's format.
void ExpectWholeLogLines(const fs::path& system_dir) {
  for (const auto& entry : fs::directory_iterator(system_dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("RA", 0) != 0 || entry.path().extension() != ".LOG") continue;
    const std::string log = ReadTextFile(entry.path());
    EXPECT_TRUE(log.empty() || log.substr(log.size() - 2) == "\r\n") << name << " ends inside a line";
    for (size_t start = 0; start < log.size();) {
      size_t end = log.find("\r\n", start);
      if (end == std::string::npos) break;
      const std::string line = log.substr(start, end - start);
      EXPECT_TRUE(line.empty() || line.rfind("> ", 0) == 0) << name << ": " << line;
      start = end + 2;
    }
  }
}

void WithDoorSys(SampleBbsOptions& o) { o.door_sys = true; }
void PagingState(const SampleBbsLayout& l) { WriteTextFile(l.system_dir / "PAGESTAT.RA", "1\r\n"); }
void OnlineNodes(const SampleBbsLayout& l) {
  UserOnRecord other;
  other.SetName("Another caller");
  other.SetNode(2);
  std::string bytes(UserOnRecord::kSize, '\0');
  bytes += std::string(reinterpret_cast<const char*>(other.Data()), UserOnRecord::kSize);
  WriteTextFile(l.system_dir / "USERON.BBS", bytes);
}

const Outcome kStartFails = Ends(Route::kNone, 1, false, false, nullptr);
Outcome StartFails(const char* shown) { return Ends(Route::kNone, 1, false, false, shown); }
const Outcome kLocalLetter = Ends(Route::kLocalLetter, 0, false, true, "");
const Outcome kReasonOnly = Ends(Route::kReasonOnly, 0, true, false, "");
Outcome AreaRefused(const char* shown) { return Ends(Route::kAreaRefused, 0, true, false, shown); }
Outcome BaseFails(const char* shown) { return Ends(Route::kBaseFails, 0, true, false, shown); }
Outcome SaveFails(const char* shown) { return Ends(Route::kSaveFails, 0, true, false, shown); }
Outcome Overtry(const char* shown) { return Ends(Route::kOvertryLetter, 0, true, true, shown); }
Outcome Emergency(const char* shown) { return Ends(Route::kEmergency, 0, true, false, shown); }
Outcome HoursClosedQuit(const char* shown) { return Ends(Route::kHoursClosed, 0, true, false, shown); }
constexpr const char* kReading = "! ERROR 100 : READING ";

const DamagedFile kFiles[] = {
    {"ConfigRa", In(&SampleBbsLayout::system_dir, {"CONFIG.RA"}),
     {StartFails("CONFIG.RA NOT FOUND"), StartFails(kReading), StartFails(kReading), kAnything}},
    {"SysinfoBbs", In(&SampleBbsLayout::system_dir, {"SYSINFO.BBS"}),
     {StartFails("SYSINFO.BBS NOT FOUND"), StartFails(kReading), StartFails(kReading), kAnything}},
    {"ExitinfoBbs", In(&SampleBbsLayout::node_dir, {"EXITINFO.BBS"}),
     {kLocalLetter, kLocalLetter, kLocalLetter, kAnything}},
    {"LimitsRa", In(&SampleBbsLayout::system_dir, {"LIMITS.RA"}),
     {Shown("LIMITS.RA NOT FOUND"), kSaved, kSaved, kSaved}},
    {"LanguageRa", In(&SampleBbsLayout::system_dir, {"LANGUAGE.RA"}),
     {Shown("LANGUAGE.RA NOT FOUND"), Shown(kReading), Shown(kReading), Shown(nullptr)}},
    {"LanguageFile", [](const SampleBbsLayout& l) { return std::vector<fs::path>{l.language_file}; },
     {Shown("ENGLISH.LNG NOT FOUND"), kSaved, kSaved, kAnything}},
    {"ModemRa", In(&SampleBbsLayout::node_dir, {"MODEM.RA"}), {kSaved, Shown(kReading), Shown(kReading), kSaved}},
    {"EventsRa", In(&SampleBbsLayout::node_dir, {"EVENTS.RA"}), {kSaved, Shown(kReading), Shown(kReading), kSaved}},
    {"PagestatRa", In(&SampleBbsLayout::system_dir, {"PAGESTAT.RA"}), {kSaved, kSaved, kSaved, kSaved}, false,
     kHudsonArea, nullptr, PagingState},
    {"DoorSys", In(&SampleBbsLayout::node_dir, {"DOOR.SYS"}), {kSaved, kSaved, kSaved, kAnything}, false,
     kHudsonArea, WithDoorSys},
    {"UseronBbs", In(&SampleBbsLayout::system_dir, {"USERON.BBS"}), {kSaved, kSaved, kSaved, kSaved}, false,
     kHudsonArea, nullptr, OnlineNodes},
    {"VipCtl", In(&SampleBbsLayout::system_dir, {"VIP.CTL"}), {kSaved, kSaved, kSaved, kSaved}},
    {"DoorConfiguration", In(&SampleBbsLayout::door_dir, {"VELUNA!.CTL"}),
     {StartFails("VELUNA!.CTL NOT FOUND"), kReasonOnly, kSaved, kReasonOnly}},
    {"ReasonScreen", Screen("REASON"), {Shown("REASON.ASC NOT FOUND"), kSaved, kSaved, kAnything}},
    {"PagingScreen", Screen("PAGING"), {Shown("PAGING.ASC NOT FOUND"), kSaved, kSaved, kAnything}},
    {"SelectScreen", Screen("SELECT"), {Shown("SELECT.ASC NOT FOUND"), kSaved, kSaved, kAnything}},
    {"VipTune", In(&SampleBbsLayout::door_dir, {"VIP.TUN"}), {kSaved, kSaved, kSaved, kSaved}},
    {"EmergencyScreen", Screen("EMERGNCY"),
     {Emergency("EMERGNCY.ASC NOT FOUND"), Emergency(""), Emergency(""), kAnything}},
    {"EmergencyTune", In(&SampleBbsLayout::door_dir, {"EMERGNCY.TUN"}),
     {Emergency(""), Emergency(""), Emergency(""), Emergency("")}},
    {"OvertryScreen", Screen("OVERTRY"), {Overtry("OVERTRY.ASC NOT FOUND"), Overtry(""), Overtry(""), kAnything},
     false, kHudsonArea, nullptr, TooManyPages},
    {"PromptFiles", In(&SampleBbsLayout::system_dir, {"PROMPTS/PROMPT.1", "PROMPTS/PROMPT.2", "PROMPTS/PROMPT.3"}),
     {Overtry(""), Overtry(""), Overtry(""), kAnything}, false, kHudsonArea, nullptr, TooManyPages},
    {"PageHoursScreen", Screen("PAGEHRS"),
     {HoursClosedQuit("PAGEHRS.ASC NOT FOUND"), HoursClosedQuit(""), HoursClosedQuit(""), kAnything}, false,
     kHudsonArea, HoursClosed},
    {"MessagesRa", In(&SampleBbsLayout::system_dir, {"MESSAGES.RA"}),
     {AreaRefused("MESSAGES.RA NOT FOUND"), AreaRefused(""), kSaved, kAnything}},
    {"MessagesRaOfTheJamArea", In(&SampleBbsLayout::system_dir, {"MESSAGES.RA"}),
     {AreaRefused("MESSAGES.RA NOT FOUND"), AreaRefused(""), AreaRefused(""), kAnything}, false, kJamArea},
    {"HudsonInfo", In(&SampleBbsLayout::msgbase_dir, {"MSGINFO.BBS"}),
     {BaseFails("MSGINFO.BBS NOT FOUND"), BaseFails(kReading), BaseFails(kReading), kAnything}, true},
    {"HudsonIndex", In(&SampleBbsLayout::msgbase_dir, {"MSGIDX.BBS"}),
     {BaseFails("MSGIDX.BBS NOT FOUND"), SaveFails(""), SaveFails(""), kAnything}, true},
    {"HudsonRecipients", In(&SampleBbsLayout::msgbase_dir, {"MSGTOIDX.BBS"}),
     {BaseFails("MSGTOIDX.BBS NOT FOUND"), SaveFails(""), SaveFails(""), kSaved}, true},
    {"HudsonHeaders", In(&SampleBbsLayout::msgbase_dir, {"MSGHDR.BBS"}),
     {BaseFails("MSGHDR.BBS NOT FOUND"), SaveFails(""), SaveFails(""), kSaved}, true},
    {"HudsonTexts", In(&SampleBbsLayout::msgbase_dir, {"MSGTXT.BBS"}),
     {BaseFails("MSGTXT.BBS NOT FOUND"), kSaved, SaveFails(""), kSaved}, true},
    {"JamHeaders", JamFile(".JHR"), {kSaved, kSaved, kSaved, BaseFails("")}, true, kJamArea},
    {"JamTexts", JamFile(".JDT"), {BaseFails("CHATTER.JDT NOT FOUND"), kSaved, kSaved, kSaved}, true, kJamArea},
    {"JamIndex", JamFile(".JDX"), {BaseFails("CHATTER.JDX NOT FOUND"), kSaved, SaveFails(""), kSaved}, true, kJamArea},
};

class DamagedFileTest : public ::testing::TestWithParam<std::tuple<DamagedFile, Damage>> {};

TEST_P(DamagedFileTest, DoorEndsAsTheBbsExpectsAndLeavesWholeFiles) {
  const auto& [file, damage] = GetParam();
  const Outcome& want = file.outcomes[damage];
  SampleBbsOptions options;
  options.caller_speed = 38400;
  options.leave_message_area = file.area;
  if (file.options) file.options(options);
  auto t = MakeSampleTestDoor(options);
  const SampleBbsLayout& l = *t->sample;
  WriteEarlierLetters(*t);
  if (file.prepare) file.prepare(l);
  const fs::path exit_info = l.node_dir / "EXITINFO.BBS";
  Apply(damage, file.files(l));
  const bool had_exit_info = fs::exists(exit_info);
  const std::string exit_info_before = ReadTextFile(exit_info);
  // Dated long ago, so a write-back shows in its date even when it wrote the same bytes.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  if (had_exit_info) fs::last_write_time(exit_info, long_ago);

  PatientCaller caller(*t, StepsOf(want.route), want.route == Route::kLocalLetter);
  const int code = RunTheDoor(*t);
  const std::string seen = caller.Seen();
  SCOPED_TRACE("the caller saw: " + seen.substr(seen.size() > 3000 ? seen.size() - 3000 : 0));
  SCOPED_TRACE("the sysop was shown: " + ErrorLines(*t));

  EXPECT_FALSE(caller.Stuck()) << "the door did not end";
  EXPECT_EQ(ErrorFileEntries(ReadTextFile(l.system_dir / "BRX!ERR.TXT")), IsRunTimeError(code) ? 1u : 0u);
  ExpectWholeLogLines(l.system_dir);
  const bool written = had_exit_info && fs::last_write_time(exit_info) != long_ago;
  if (written) {
    EXPECT_EQ(fs::file_size(exit_info), ExitInfoRecord::kSize) << "EXITINFO.BBS is not one whole record";
  } else {
    EXPECT_EQ(ReadTextFile(exit_info), exit_info_before);
  }
  EXPECT_EQ(fs::exists(exit_info), had_exit_info);
  bool damaged = false;
  const std::vector<std::string> subjects = Subjects(l, file.area, damaged);
  if (!file.of_the_base) {
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(Has(subjects, "Earlier letter"));
  }
  if (want.any) return;

  EXPECT_EQ(code, want.code);
  EXPECT_FALSE(caller.HungUp()) << "the caller had to hang up";
  EXPECT_EQ(caller.StepsTaken(), StepsOf(want.route).size());
  EXPECT_EQ(written, want.exit_info);
  EXPECT_EQ(Has(subjects, "Tide tables"), want.saved);
  if (want.shown != nullptr && *want.shown == '\0') {
    EXPECT_EQ(ErrorLines(*t), "");
  } else if (want.shown != nullptr) {
    // Host paths are shown in their own letter case.
    EXPECT_NE(UpperText(ErrorLines(*t)).find(want.shown), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest,
                         ::testing::Combine(::testing::ValuesIn(kFiles),
                                            ::testing::Values(kMissing, kEmpty, kShort, kGarbage)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  kDamageNames[std::get<1>(info.param)];
                         });

}  // namespace
}  // namespace veluna
