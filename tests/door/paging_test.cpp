// The page: progress bar over time and across the full hour, the answer key from the local
// keyboard only, Esc from either side, Scroll Lock silence, scripts without tones.
#include "door/paging.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"

namespace veluna {
namespace {

constexpr char kBarChar = '#';
constexpr int kBarRow = 12, kBarColumn = 10;

std::unique_ptr<TestDoor> MakePager(uint8_t bar_length, const TestDoorOptions& options = {}) {
  auto t = MakePagingDoor(options);
  PageConfig& c = t->door.config;
  c.page_win_pos = {kBarColumn, kBarRow};
  c.page_win_length = bar_length;
  c.page_win_char = kBarChar;
  c.page_win_char_clr = {14, 1};
  EndIdleOnInput(*t);
  return t;
}

// The lengths of the bars the caller was sent, in order (bars of length 0 send nothing).
std::vector<size_t> SentBarLengths(const TestDoor& t) {
  std::vector<size_t> lengths;
  const std::string& sent = t.line->Sent();
  for (size_t at = sent.find(kBarChar); at != std::string::npos; at = sent.find(kBarChar, at)) {
    size_t end = sent.find_first_not_of(kBarChar, at);
    if (end == std::string::npos) end = sent.size();
    lengths.push_back(end - at);
    at = end;
  }
  return lengths;
}

size_t LocalBarLength(const TestDoor& t) {
  std::string row = t.door.host.screen->RowText(kBarRow).substr(kBarColumn - 1);
  return row.find_first_not_of(kBarChar);
}

bool Tones(const TestDoor& t) {
  for (auto [at, hz] : SpeakerEvents(t)) {
    if (hz != 0) return true;
  }
  return false;
}

struct BarCase {
  const char* name;
  LocalTime start;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class PageBar : public ::testing::TestWithParam<BarCase> {};

// Five seconds with a bar of 50: a character every tenth of a second, drawn once per tone of the
// built-in tune (200 ms and 190 ms in turn), up to 54 in the extra half second.
TEST_P(PageBar, GrowsWithTheTimeOfThePage) {
  auto t = MakePager(50, {.start = GetParam().start});
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 5); }), std::nullopt);
  std::vector<size_t> bars = SentBarLengths(*t);
  ASSERT_GE(bars.size(), 5u);
  EXPECT_EQ(std::vector<size_t>(bars.begin(), bars.begin() + 5), (std::vector<size_t>{2, 3, 5, 7, 9}));
  EXPECT_GE(bars.back(), 50u);
  EXPECT_LE(bars.back(), 54u);
  EXPECT_EQ(LocalBarLength(*t), bars.back());
  EXPECT_GE(t->clock->MonotonicMs(), 5500u);
  EXPECT_LT(t->clock->MonotonicMs(), 5500u + 200u);
  EXPECT_NE(SystemLogText(*t).find("Sysop paged (no response)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Starts, PageBar,
                         ::testing::Values(BarCase{"WithinTheHour", {2026, 12, 22, 14, 30, 0, 0, 2}},
                                           BarCase{"AcrossTheFullHour", {2026, 12, 22, 14, 59, 58, 0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageBar, ShorterThanAHundredthPerCharacterIsFullAtOnce) {
  auto t = MakePager(200);
  RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 1); });
  std::vector<size_t> bars = SentBarLengths(*t);
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front(), 200u);
}

TEST(PageBar, LengthZeroDrawsNoBar) {
  auto t = MakePager(0);
  RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 2); });
  EXPECT_TRUE(SentBarLengths(*t).empty());
  EXPECT_TRUE(Tones(*t));
}

TEST(PageSysop, ZeroSecondsNeitherSoundsNorLogs) {
  auto t = MakePager(50);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 0); }), std::nullopt);
  EXPECT_TRUE(t->speaker->Events().empty());
  EXPECT_EQ(t->clock->MonotonicMs(), 0u);
  EXPECT_EQ(SystemLogText(*t).find("Sysop paged"), std::string::npos);
}

TEST(PageSysop, PlaysTheTuneFile) {
  auto t = MakePager(50);
  WriteTextFile(t->node_dir / "PAGE.TUN", "TONE 523 30\r\nREM a rest\r\nTONE 659 20\r\n");
  // Two bytes typed during the first tone: one is read after it, the other waits through the
  // second tone, which still keeps its length.
  t->line->Script("xy", 100);
  RunUntilHalt(*t, [](Door& d) { PageSysop(d, "PAGE.TUN", 1); });
  SpeakerLog events = SpeakerEvents(*t);
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(SpeakerLog(events.begin(), events.begin() + 6),
            (SpeakerLog{{0, 523}, {300, 0}, {300, 659}, {500, 0}, {500, 523}, {800, 0}}));
}

TEST(PageSysop, ScriptWithoutTonesRunsItsTimeAndReadsNoKey) {
  auto t = MakePager(50);
  WriteTextFile(t->node_dir / "QUIET.TUN", "no tone here\r\n");
  t->keys->Push(key::kEsc, 100);
  RunUntilHalt(*t, [](Door& d) { PageSysop(d, "QUIET.TUN", 2); });
  EXPECT_GE(t->clock->MonotonicMs(), 2500u);
  EXPECT_LT(t->clock->MonotonicMs(), 2600u);
  EXPECT_EQ(t->keys->Pending(), 1u);
  EXPECT_TRUE(t->speaker->Events().empty());
}

TEST(PageSysop, ScrollLockSilencesButKeepsTheTime) {
  auto t = MakePager(50);
  t->keys->SetScrollLock(true);
  RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 3); });
  EXPECT_FALSE(Tones(*t));
  EXPECT_GE(t->clock->MonotonicMs(), 3500u);
  EXPECT_FALSE(t->speaker->Events().empty());  // the speaker is still switched off after each tone
}

struct StopCase {
  const char* name;
  bool scroll_lock;
  std::function<void(TestDoor&)> keys;
  uint64_t before_ms;  // the page ended before this clock time
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PageStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(PageStop, EscFromEitherSideEndsThePage) {
  auto t = MakePager(50);
  t->keys->SetScrollLock(GetParam().scroll_lock);
  GetParam().keys(*t);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 10); }), std::nullopt);
  EXPECT_LT(t->clock->MonotonicMs(), GetParam().before_ms);
  EXPECT_NE(SystemLogText(*t).find("Sysop paged (no response)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageStop,
    ::testing::Values(StopCase{"LocalEsc", false, [](TestDoor& t) { t.keys->Push(key::kEsc, 1000); }, 1500},
                      StopCase{"CallerEsc", false, [](TestDoor& t) { t.line->Script("\x1b", 1000); }, 2500},
                      // The caller's "c" is no answer: the page goes on until the Esc.
                      StopCase{"CallerC", false,
                               [](TestDoor& t) {
                                 t.line->Script("c", 500);
                                 t.line->Script("\x1b", 3000);
                               },
                               4500},
                      StopCase{"LocalEscUnderScrollLock", true,
                               [](TestDoor& t) { t.keys->Push(key::kEsc, 1000); }, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageSysop, CallerCDoesNotAnswer) {
  auto t = MakePager(50);
  t->line->Script("c", 500);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 2); }), std::nullopt);
  EXPECT_GE(t->clock->MonotonicMs(), 2500u);
  EXPECT_EQ(SystemLogText(*t).find("chatted"), std::string::npos);
}

struct AnswerCase {
  const char* name;
  uint16_t answer_key;
  bool scroll_lock;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class PageAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The sysop answers with "C": the internal chat runs (until the sysop's Esc), then the door ends.
TEST_P(PageAnswer, LocalCOpensTheChatAndEndsTheDoor) {
  auto t = MakePager(50);
  t->keys->SetScrollLock(GetParam().scroll_lock);
  t->door.session.exit_info.SetWantsChat(true);
  t->keys->Push(GetParam().answer_key, 1000);
  t->keys->Push(key::kEsc, 3000);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 30); }), 0);
  EXPECT_LT(t->clock->MonotonicMs(), 30000u);
  std::string log = SystemLogText(*t);
  EXPECT_NE(log.find("Sysop paged (chatted with user)"), std::string::npos);
  EXPECT_EQ(log.find("no response"), std::string::npos);
  EXPECT_FALSE(t->door.session.exit_info.WantsChat());
  EXPECT_EQ(t->door.session.exit_info.StatusPage(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, PageAnswer,
                         ::testing::Values(AnswerCase{"Capital", key::Char('C'), false},
                                           AnswerCase{"Small", key::Char('c'), false},
                                           AnswerCase{"UnderScrollLock", key::Char('c'), true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna

namespace veluna {
namespace {

// With an external chat command the program runs with its parameters instead of the own chat.
TEST(PageAnswer, LocalCRunsTheExternalChatProgram) {
  auto t = MakePager(50);
  std::filesystem::path out = t->node_dir / "chat.out";
  t->door.session.external_chat =
      "  " + std::string(VELUNA_BIN_DIR) + "/print_args   first second >" + out.string();
  t->keys->Push(key::Char('C'), 500);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { PageSysop(d, "", 30); }), 0);
  EXPECT_EQ(ReadTextFile(out), "first\nsecond\n");
  EXPECT_NE(SystemLogText(*t).find("Sysop paged (chatted with user)"), std::string::npos);
  EXPECT_FALSE(t->door.session.exit_info.WantsChat());
}

}  // namespace
}  // namespace veluna
