// The page notify program: started with "--", the node and the reason as arguments of their own
// when no console watches, not at all when one does, and a program that cannot start is logged.
#include "door/page_notify.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"
#include "rig/fifo_reader.h"

namespace veluna {
namespace {

class WatchedDisplay : public Display {
 public:
  void Refresh(const Screen&) override {}
  bool Attached() const override { return true; }
};

// After the program's own words: "--", so that nothing the caller typed is read as an option, the
// node and the reason, each an argument of its own and never through a shell.
TEST(PageNotify, GetsTheNodeAndTheReasonAsData) {
  struct Case { const char* reason; const char* received; };
  const Case cases[] = {
      {"Help; $(rm -rf ~) now", "--\n7\nHelp; $(rm -rf ~) now\n"},
      {"-f/etc/hostname", "--\n7\n-f/etc/hostname\n"},
      {"--help", "--\n7\n--help\n"},
      // A line end or an escape sequence would end the notify program's line or move the screen.
      {"one\r\ntwo\x1b[2J\athree\x7f", "--\n7\nonetwo[2Jthree\n"},
      // The caller's code page 437 reaches a program of this system as UTF-8.
      {"Gr\x81\xE1" "e \x84\x94 \xC9\xCD\xBB 3\xF8", "--\n7\nGr\u00FC\u00DFe \u00E4\u00F6 \u2554\u2550\u2557 3\u00B0\n"},
      {"", "--\n7\n\n"},
  };
  for (const Case& c : cases) {
    auto t = MakePagingDoor();
    t->door.session.node = 7;
    std::filesystem::path fifo = t->dir / "notify.fifo";
    ASSERT_TRUE(MakeFifo(fifo));
    t->env->Set("VELUNA_PAGE_NOTIFY", std::string(VELUNA_BIN_DIR) + "/write_args " + fifo.string());
    NotifyPage(t->door, c.reason);
    EXPECT_EQ(ReadFifoUntilClosed(fifo), c.received) << c.reason;
    EXPECT_EQ(SystemLogText(*t).find("Page notify"), std::string::npos);
  }
}

struct SilentCase {
  const char* name;
  const char* setting;  // nullptr: not set
  bool attached;
};

class NoNotify : public ::testing::TestWithParam<SilentCase> {};

// A program that cannot start would leave its line in the log, so none means none was tried.
TEST_P(NoNotify, TriesNoProgram) {
  const SilentCase& c = GetParam();
  auto t = MakePagingDoor();
  if (c.setting) t->env->Set("VELUNA_PAGE_NOTIFY", c.setting);
  if (c.attached) t->door.host.display = std::make_unique<WatchedDisplay>();
  NotifyPage(t->door, "Help me");
  EXPECT_EQ(SystemLogText(*t).find("Page notify"), std::string::npos);
}

const SilentCase kSilentCases[] = {
    {"NotSet", nullptr, false},
    {"Empty", "", false},
    {"OnlyBlanks", "   ", false},
    {"ConsoleAttached", "/nonexistent/notify", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoNotify, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageNotify, ProgramThatCannotStartIsLogged) {
  auto t = MakePagingDoor();
  t->env->Set("VELUNA_PAGE_NOTIFY", "/nonexistent/notify --loud");
  NotifyPage(t->door, "Help me");
  EXPECT_NE(SystemLogText(*t).find("! Page notify /nonexistent/notify not started: No such file or directory"),
            std::string::npos);
}

}  // namespace
}  // namespace veluna
