// Online messages from other nodes: the box, the wait for Enter, the file and the exact repaint.
#include "term/online_message.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/screen_image.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;

// Node number 3 and the semaphore directory together lead the door to NODE3.RA. The constructor
// only builds the path; a test writes the file itself, or leaves it out when no message is to be
// waiting.
struct MessageRig {
  MessageRig() : rig(Emulation::kAnsi) {
    rig.d.session.node = 3;
    rig.d.session.semaphore_dir = rig.t->system_dir.string() + "/";
    file = rig.t->system_dir / "NODE3.RA";
  }
  TermRig rig;
  std::filesystem::path file;
};

// The two blank lines before HELLO take no rows: the text is on row 2 and the bottom border on row
// 3. The rows are 80 cells wide, the top one as 1 + 31 + 16 + 31 + 1.
TEST(OnlineMessage, BoxWithTheTextBetweenTheBorders) {
  MessageRig m;
  term_test::WriteFile(m.file, "\r\n\r\nHELLO\r\n");
  m.rig.t->keys->Push(key::kEnter, 1000);
  // Watch the box at the moment the door waits.
  std::string top, text, bottom;
  uint8_t frame_attr = 0, text_attr = 0;
  struct Watch : Display {
    MessageRig* m;
    std::string *top, *text, *bottom;
    uint8_t *frame_attr, *text_attr;
    // Each refresh overwrites what the one before it stored, so the checks see the screen of the
    // last refresh, which has to come while the box is still up.
    void Refresh(const Screen& s) override {
      *top = s.RowText(1), *text = s.RowText(2), *bottom = s.RowText(3);
      *frame_attr = s.At(1, 1).attr, *text_attr = s.At(2, 2).attr;
    }
  };
  auto watch = std::make_unique<Watch>();
  // The pointers have to be set before the move below, which leaves watch null.
  watch->m = &m, watch->top = &top, watch->text = &text, watch->bottom = &bottom;
  watch->frame_attr = &frame_attr, watch->text_attr = &text_attr;
  m.rig.d.host.display = std::move(watch);
  CheckOnlineMessage(m.rig.d);
  EXPECT_EQ(top, "\xDA" + std::string(31, '\xC4') + "[ONLINE MESSAGE]" + std::string(31, '\xC4') + "\xBF");
  EXPECT_EQ(text, "\xB3HELLO" + std::string(73, ' ') + "\xB3");
  EXPECT_EQ(bottom, "\xC0" + std::string(34, '\xC4') + "[HiT ENTER]" + std::string(33, '\xC4') + "\xD9");
  EXPECT_EQ(frame_attr, 0x08);
  EXPECT_EQ(text_attr, 0x0F);
  EXPECT_FALSE(std::filesystem::exists(m.file));
  // The caller's cursor is put on the bottom right corner, row 3 column 80, right before the bell.
  EXPECT_NE(m.rig.Sent().find("\x1b[3;80H\a"), std::string::npos);
}

TEST(OnlineMessage, AfterEnterTheScreenShowsExactlyWhatItShowedBefore) {
  MessageRig m;
  OutText(m.rig.d, "@X1FBLUE LINE\r\n@X0CRED TEXT ON THE SECOND LINE\r\n\r\n@X07THIRD\r\n");
  GotoXY(m.rig.d, 7, 2);
  ScreenImage before{};
  CopyScreen(m.rig.d, before);
  term_test::WriteFile(m.file, "FIRST LINE OF TEXT\r\nSECOND\r\n");
  // This Enter comes over the caller's line instead of the local keyboard. The clock check at the
  // end shows that the box waited for it.
  m.rig.t->line->Script("x\r", 500);
  CheckOnlineMessage(m.rig.d);
  ScreenImage after{};
  CopyScreen(m.rig.d, after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(m.rig.t->clock->MonotonicMs() >= 500, true);
}

struct ControlACase {
  const char* name;
  const char* line;
  const char* shown;  // the row's first 11 cells
};

class OnlineMessageControlA : public ::testing::TestWithParam<ControlACase> {};

// The wait inside the line and the one that closes the box use two of the three Enters, so one
// stays pending. With both control-As defused two would stay, with neither defused none. The
// defused one shows as a blank cell, while the one that waits takes no cell.
TEST_P(OnlineMessageControlA, OnlyTheFirstControlAIsDefused) {
  MessageRig m;
  term_test::WriteFile(m.file, std::string(GetParam().line) + "\r\n");
  m.rig.t->keys->Push(key::kEnter, 100);  // ends the control-A wait inside the line
  m.rig.t->keys->Push(key::kEnter, 200);  // closes the box
  m.rig.t->keys->Push(key::kEnter, 300);  // would end a second wait, had the line held one
  struct Watch : Display {
    std::string* row;
    void Refresh(const Screen& s) override { *row = s.RowText(2); }
  };
  std::string row;
  auto watch = std::make_unique<Watch>();
  watch->row = &row;
  m.rig.d.host.display = std::move(watch);
  CheckOnlineMessage(m.rig.d);
  EXPECT_EQ(m.rig.t->keys->Pending(), 1u);
  EXPECT_EQ(row.substr(0, 11), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    OnlineMessage, OnlineMessageControlA,
    ::testing::Values(ControlACase{"at_the_start", "\x01WAIT\x01HERE", "\xB3 WAITHERE "},
                      ControlACase{"inside_the_line", "WA\x01IT\x01HERE", "\xB3WA ITHERE "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineMessage, LocalModeLeavesTheFileAlone) {
  MessageRig m;
  m.rig.d.session.local_mode = true;
  term_test::WriteFile(m.file, "HELLO\r\n");
  CheckOnlineMessage(m.rig.d);
  EXPECT_TRUE(std::filesystem::exists(m.file));
  EXPECT_EQ(m.rig.Sent(), "");
}

TEST(OnlineMessage, NoFileNoBox) {
  MessageRig m;
  CheckOnlineMessage(m.rig.d);
  EXPECT_EQ(m.rig.Sent(), "");
}

}  // namespace
}  // namespace veluna
