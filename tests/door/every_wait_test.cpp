// Every place the door waits for the caller, and the three ends that can come there: the caller's
// line drops, the caller falls silent until the inactivity time-out, and the caller's time runs
// out while it is counted. Each ends the door soon, with its exit code, its log line and
// EXITINFO.BBS written back only where the BBS expects it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/dialogue_rig.h"
#include "platform/keyboard.h"
#include "session/exit.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using namespace sample_bbs;

struct Place {
  const char* name;
  std::vector<CallerStep> to_reach;  // what the caller does to get the door there
  std::string there;                 // a text the caller sees once the door waits there; "": a while
  std::function<void(SampleBbsOptions&)> options = nullptr;
  std::function<void(const SampleBbsLayout&)> prepare = nullptr;
  // A wait of the place's own that the caller's silence does not count down (the Zmodem
  // receiver asking a sender that never comes).
  uint64_t own_wait_ms = 0;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

enum End { kCarrierDrops, kCallerFallsSilent, kTimeRunsOut };
constexpr const char* kEndNames[] = {"CarrierDrops", "CallerFallsSilent", "TimeRunsOut"};

struct Expected {
  int code;
  bool exit_info;
  const char* log;      // the message the system log gains at the end; "" none
  const char* caller;   // what the caller saw at the end; "" nothing in particular
  uint64_t within_ms;   // the longest the door may take to end after the cause
};

const Expected kExpected[] = {
    {exit_code::kCarrierLost, false, "Lost carrier", "", 5'000},
    // The sample BBS's time-out is 180 seconds.
    {exit_code::kOk, false, "User off-line  (BBS hang-up)", "INACTIVITY TIMEOUT IN 00 sec.!", 181'000},
    // The caller's last minute has just gone: the next look at the clock ends the door.
    {exit_code::kOk, true, "", "TIME REMAINING: 0 min.!", 1'000},
};

// A sample area the caller may not write in.
void ReadOnlyLetters(const SampleBbsLayout& l) {
  const fs::path file = l.system_dir / "MESSAGES.RA";
  std::string bytes = ReadTextFile(file);
  MessageAreaRecord area;
  std::copy_n(bytes.begin(), area.kSize, area.bytes.begin());
  area.SetWriteSecurity(kCallerSecurity + 1);
  area.SetSysopSecurity(kCallerSecurity + 1);
  std::copy(area.bytes.begin(), area.bytes.end(), bytes.begin());
  WriteTextFile(file, bytes);
}

// Another node's message to this node, shown at the first look for one.
void MessageFromAnotherNode(const SampleBbsLayout& l) {
  WriteTextFile(l.root / "RA" / "SEMA" / "NODE1.RA", "The sysop is on node 2 now.\r\n");
}

// A reason screen that waits for Enter after its first line (a control-A).
void ReasonScreenWaits(const SampleBbsLayout& l) {
  const fs::path file = l.door_dir / "REASON.ANS";
  std::string bytes = ReadTextFile(file);
  bytes.insert(bytes.find('\n') + 1, "\x01");
  WriteTextFile(file, bytes);
}

// The sysop at the keyboard answers the page.
const CallerStep kSysopAnswers = {"", e2e::kPagingScreen, [](TestDoor& t) {
                                    t.keys->Push(key::Char('C'), t.clock->MonotonicMs());
                                  }};

const CallerStep kToEditor[] = {kReason, kMessageEntry, kSubject};

std::vector<CallerStep> Then(std::vector<CallerStep> steps, std::initializer_list<CallerStep> more) {
  steps.insert(steps.end(), more);
  return steps;
}

const std::vector<CallerStep> kEditorSteps(std::begin(kToEditor), std::end(kToEditor));

const Place kPlaces[] = {
    {"ReasonField", {}, ""},
    {"Page", {kReason}, e2e::kPagingScreen},
    {"Menu", {kReason}, ""},
    {"EmergencyPassword", {kReason, kEnter}, ""},
    {"EmergencyPage", {kReason, kEnter, {std::string(kEmergencyPassword) + "\r", "", nullptr}}, e2e::kPagingScreen},
    {"OvertryPrompt", {}, "", nullptr, TooManyPages},
    {"PageHoursPrompt", {}, "", HoursClosed},
    {"ScreenWaitingForEnter", {}, "", nullptr, ReasonScreenWaits},
    {"OnlineMessage", {}, "HiT ENTER", nullptr, MessageFromAnotherNode},
    {"AreaRefusesTheCaller", {kReason, kMessageEntry}, "", nullptr, ReadOnlyLetters},
    {"Subject", {kReason, kMessageEntry}, ""},
    {"EditorLine", kEditorSteps, "01: "},
    {"EditorCommand", Then(kEditorSteps, {{"\x1b", "01: ", nullptr}}), "COMMAND: "},
    {"AttachQuestion", Then(kEditorSteps, {kText}), "[y/N]"},
    {"ZmodemUpload", Then(kEditorSteps, {kText, {"y", "[y/N]", nullptr}}), "", nullptr, nullptr, 80'000},
    {"ClosingPrompt", Then(kEditorSteps, {kText, kNoAttach}), ""},
    {"Chat", {kReason, kSysopAnswers}, ""},
};

class EveryWait : public ::testing::TestWithParam<std::tuple<Place, End>> {};

TEST_P(EveryWait, EndsTheDoorAsTheBbsExpects) {
  const auto& [place, end] = GetParam();
  const Expected& want = kExpected[end];
  SampleBbsOptions options;
  options.caller_speed = 38400;
  if (place.options) place.options(options);
  auto t = MakeSampleTestDoor(options);
  const SampleBbsLayout& l = *t->sample;
  if (place.prepare) place.prepare(l);
  const fs::path exit_info = l.node_dir / "EXITINFO.BBS";
  const std::string exit_info_before = ReadTextFile(exit_info);
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(exit_info, long_ago);

  uint64_t cause_at = 0;
  size_t log_at_cause = 0, seen_at_cause = 0;
  std::vector<CallerStep> steps = place.to_reach;
  steps.push_back({"", place.there, [&, end = end](TestDoor& door) {
                     cause_at = door.clock->MonotonicMs();
                     log_at_cause = SystemLogOf(l).size();
                     seen_at_cause = door.line->Sent().size();
                     if (end == kCarrierDrops) door.line->DropCarrierAt(cause_at);
                     if (end == kTimeRunsOut) {
                       DoorSession& s = door.door.session;
                       s.time_counting = true;
                       s.minutes_left = 1;
                       s.last_time_check_minute = static_cast<uint16_t>((s.last_time_check_minute + 1439) % 1440);
                     }
                   }});
  PatientCaller caller(*t, steps);
  const int code = RunTheDoor(*t);
  const std::string seen = caller.Seen();
  SCOPED_TRACE("the caller saw: " + seen.substr(seen.size() > 2000 ? seen.size() - 2000 : 0));
  SCOPED_TRACE("the sysop was shown: " + ErrorLines(*t));

  ASSERT_EQ(caller.StepsTaken(), steps.size()) << "the door did not get there";
  EXPECT_FALSE(caller.Stuck());
  EXPECT_FALSE(caller.HungUp());
  EXPECT_EQ(code, want.code);
  EXPECT_LE(t->clock->MonotonicMs() - cause_at, want.within_ms + place.own_wait_ms);
  const bool written = fs::last_write_time(exit_info) != long_ago;
  EXPECT_EQ(written, want.exit_info);
  if (!written) {
    EXPECT_EQ(ReadTextFile(exit_info), exit_info_before);
  }
  const std::string log = SystemLogOf(l);
  EXPECT_EQ(e2e::LastLogMessage(log.substr(std::min(log_at_cause, log.size()))), want.log) << log;
  EXPECT_NE(seen.find(want.caller, seen_at_cause), std::string::npos);
  EXPECT_FALSE(fs::exists(l.system_dir / "BRX!ERR.TXT"));
  EXPECT_FALSE(fs::exists(l.root / "RA" / "SEMA" / "USERDOES.1"));
}

INSTANTIATE_TEST_SUITE_P(Places, EveryWait,
                         ::testing::Combine(::testing::ValuesIn(kPlaces),
                                            ::testing::Values(kCarrierDrops, kCallerFallsSilent, kTimeRunsOut)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + kEndNames[std::get<1>(info.param)];
                         });

}  // namespace
}  // namespace veluna
