// The page notify program: started with the node and the reason as arguments of their own when no
// console watches, not at all when one does, and a program that cannot start is logged.
#include "door/page_notify.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door/door_fixture.h"

namespace veluna {
namespace {

class WatchedDisplay : public Display {
 public:
  void Refresh(const Screen&) override {}
  bool Attached() const override { return true; }
};

// What the notify program wrote into the FIFO, read until it closes it (empty after 30 s of
// nothing, so a program that never starts fails the test instead of hanging it).
std::string ReadFifo(const std::filesystem::path& fifo) {
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  std::string text;
  char buffer[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n == 0 || (p.revents & POLLHUP)) break;
  }
  ::close(fd);
  return text;
}

TEST(PageNotify, GetsTheNodeAndTheReasonAsArguments) {
  auto t = MakePagingDoor();
  t->door.session.node = 7;
  std::filesystem::path fifo = t->dir / "notify.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  t->env->Set("VELUNA_PAGE_NOTIFY", std::string(VELUNA_BIN_DIR) + "/write_args " + fifo.string());
  NotifyPage(t->door, "Help; $(rm -rf ~) now");
  EXPECT_EQ(ReadFifo(fifo), "7\nHelp; $(rm -rf ~) now\n");
  EXPECT_EQ(SystemLogText(*t).find("Page notify"), std::string::npos);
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
