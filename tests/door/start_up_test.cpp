// The door's start against a sample BBS: the configuration read from the program directory, the
// chat program rule, time counting off, the start colours of the input fields, logging on.
#include <gtest/gtest.h>

#include "door/door_fixture.h"
#include "door/program_flow.h"
#include "mkbbs/sample_bbs.h"
#include "session/start_up.h"

namespace veluna {
namespace {

// Serves twice: SetBbsChat writes it into CONFIG.RA, and the case with an empty CHATPROGRAM
// expects it back unchanged, blank and "*B" included.
constexpr const char* kBbsChat = "RACHAT.EXE *B";

// A rig door that starts in the node directory of a sample BBS, the program in its door directory.
std::unique_ptr<TestDoor> MakeSampleDoor(SampleBbsLayout& layout) {
  auto t = MakeTestDoor();
  SampleBbsOptions options;
  options.caller_speed = 38400;
  std::string error;
  // On failure the reason comes back in error. A helper that returns a value cannot use ASSERT_*,
  // so it throws, and GoogleTest reports the exception as the test's failure.
  std::optional<SampleBbsLayout> written = WriteSampleBbs(t->dir / "bbs", options, error);
  if (!written) throw std::runtime_error(error);
  layout = *written;
  t->env->Set("RA", layout.ra);
  t->door.host.files = std::make_unique<Files>("", layout.node_dir.string());
  // The directory of this path matters to the tests: SetChatProgram edits VELUNA!.CTL there, and
  // the log test reads VELUNA.LOG from there.
  t->door.host.program_path = (layout.door_dir / "veluna").string();
  return t;
}

// Replaces the first CHATPROGRAM line of the control file, so it has to run before the door
// starts. The key must be present: without it find gives npos and replace throws
// std::out_of_range.
void SetChatProgram(const SampleBbsLayout& layout, const std::string& value) {
  std::filesystem::path ctl = layout.door_dir / "VELUNA!.CTL";
  std::string text = ReadTextFile(ctl);
  size_t at = text.find("CHATPROGRAM");
  // The replaced range stops before the \n but takes in a \r in front of it, so the new text
  // brings its own \r to keep the line end \r\n.
  text.replace(at, text.find('\n', at) - at, "CHATPROGRAM=" + value + "\r");
  WriteTextFile(ctl, text);
}

void SetBbsChat(const SampleBbsLayout& layout) {
  std::filesystem::path config = layout.system_dir / "CONFIG.RA";
  std::string bytes = ReadTextFile(config);
  ConfigRecord c;
  // The file must hold at least kSize bytes, or this reads past its end. Only that leading part is
  // written back over bytes, so whatever follows the record stays as it was.
  std::copy_n(bytes.begin(), c.kSize, c.bytes.begin());
  c.SetExternalChat(kBbsChat);
  std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin());
  WriteTextFile(config, bytes);
}

struct ChatCase {
  const char* name;
  const char* chat_program;
  const char* external_chat;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const ChatCase& c, std::ostream* os) { *os << c.name; }

class StartPagingDoorChat : public ::testing::TestWithParam<ChatCase> {};

TEST_P(StartPagingDoorChat, AppliesTheChatProgram) {
  SampleBbsLayout layout;
  auto t = MakeSampleDoor(layout);
  SetChatProgram(layout, GetParam().chat_program);
  // The BBS setting is filled in every case, so an empty result for INTERNAL shows that the start
  // cleared it, not that it was never set.
  SetBbsChat(layout);
  ASSERT_EQ(RunUntilHalt(*t, [](Door& d) {
              InitDoorEnvironment(d);
              StartPagingDoor(d);
            }),
            std::nullopt);
  EXPECT_EQ(t->door.session.external_chat, GetParam().external_chat);
}

INSTANTIATE_TEST_SUITE_P(Values, StartPagingDoorChat,
                         ::testing::Values(ChatCase{"Internal", "INTERNAL", ""},
                                           ChatCase{"InternalInSmallLetters", "internal", ""},
                                           ChatCase{"EmptyKeepsTheBbsSetting", "", kBbsChat},
                                           ChatCase{"OwnProgram", "mychat *N", "mychat *N"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartPagingDoor, ReadyForTheDialogue) {
  SampleBbsLayout layout;
  auto t = MakeSampleDoor(layout);
  ASSERT_EQ(RunUntilHalt(*t, [](Door& d) {
              InitDoorEnvironment(d);
              StartPagingDoor(d);
            }),
            std::nullopt);
  const Door& d = t->door;
  EXPECT_FALSE(d.session.time_counting);
  EXPECT_TRUE(d.session.log_enabled);
  // The file name is appended directly, so program_dir has to end with its separator.
  EXPECT_EQ(d.config.page_tune, d.session.program_dir + "PAGE.TUN");
  EXPECT_EQ(d.config.emergency_pwd, sample_bbs::kEmergencyPassword);
  const ColourSet& c = d.term.field.colours;
  // Comparing all six as one array makes a failure print the whole set, in the order punctuation,
  // digits, capitals, small, high, background.
  EXPECT_EQ((std::array<int, 6>{c.punctuation, c.digits, c.capitals, c.small, c.high, c.background}),
            (std::array<int, 6>{14, 10, 15, 7, 11, 0}));
  EXPECT_EQ(d.term.field.pattern_colour, 0x000F);
}

// The speaker's line that standard error could not take (it was the caller's line) goes to the
// door's log as soon as the door knows it.
TEST(StartPagingDoor, WritesTheHostsNotesToTheDoorLog) {
  SampleBbsLayout layout;
  auto t = MakeSampleDoor(layout);
  t->door.host.log_notes = {"speaker: none; not opened: pcspkr (no input device in /dev/input takes tones)"};
  ASSERT_EQ(RunUntilHalt(*t, [](Door& d) {
              InitDoorEnvironment(d);
              StartPagingDoor(d);
            }),
            std::nullopt);
  const std::string log = ReadTextFile(layout.door_dir / "VELUNA.LOG");
  // The pattern pins the layout as well as the text: the note follows a line that ends in ")" and
  // is closed by an empty line.
  EXPECT_NE(log.find(")\r\nspeaker: none; not opened: pcspkr (no input device in /dev/input takes tones)\r\n\r\n"),
            std::string::npos)
      << log;
  // Notes that are written must also leave the list, or a later pass over it would log them again.
  EXPECT_TRUE(t->door.host.log_notes.empty());
}

}  // namespace
}  // namespace veluna
