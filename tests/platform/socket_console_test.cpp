// The attach console in one process: the door's end on the simulated clock, a console attaching
// through the client's end, what is at the socket's path, who may attach, and consoles that
// go away, fall behind or come second.
#include "platform/socket_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/attach_client.h"
#include "platform/attach_wire.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// A socket bound at path that listens, or (listen false) one that was left by a door that died.
int BindSocket(const fs::path& path, bool listen) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  if (listen) ::listen(fd, 1);
  return fd;
}

class SocketConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/veluna-attach-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "console").string();
  }
  void TearDown() override {
    console_ = SocketConsole{};
    for (int fd : fds_) ::close(fd);
    fs::remove_all(dir_);
  }

  void Open() {
    std::string error;
    ASSERT_TRUE(OpenSocketConsole(path_, clock_, console_, error)) << error;
  }

  // A console attached through the client's end; the door has taken it and sent its screen.
  std::unique_ptr<AttachClient> Attach() {
    auto client = std::make_unique<AttachClient>(clock_);
    std::string error;
    EXPECT_TRUE(client->Connect(path_, error)) << error;
    console_.display->Refresh(screen_);
    client->Receive(copy_);
    return client;
  }

  // The door shows its screen and the console takes what came.
  void Show(AttachClient& client) {
    console_.display->Refresh(screen_);
    client.Receive(copy_);
  }

  std::vector<uint16_t> KeysAtTheDoor() {
    std::vector<uint16_t> keys;
    while (console_.keyboard->KeyPressed()) keys.push_back(console_.keyboard->ReadKey());
    return keys;
  }

  SimulatedClock clock_;
  fs::path dir_;
  std::string path_;
  SocketConsole console_;
  Screen screen_, copy_;
  std::vector<int> fds_;
};

TEST_F(SocketConsoleTest, ListensOnASocketOnlyItsOwnerReachesAndRemovesItAtTheEnd) {
  Open();
  struct stat st;
  ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(console_.display->Attached());
  console_ = SocketConsole{};
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
}

// The path was taken over by something else meanwhile: that is not the door's to remove.
TEST_F(SocketConsoleTest, LeavesWhatTookItsPathOver) {
  Open();
  fs::remove(path_);
  std::ofstream(path_) << "another program's";
  console_ = SocketConsole{};
  EXPECT_TRUE(fs::exists(path_));
}

struct PathCase {
  const char* name;
  std::function<void(const fs::path& path, std::vector<int>& fds)> prepare;
  const char* error;  // nullptr: the console opens
};

const PathCase kPathCases[] = {
    {"Nothing", [](const fs::path&, std::vector<int>&) {}, nullptr},
    {"SocketOfADoorThatDied", [](const fs::path& p, std::vector<int>&) { ::close(BindSocket(p, false)); }, nullptr},
    {"SocketOfADoorThatListens", [](const fs::path& p, std::vector<int>& fds) { fds.push_back(BindSocket(p, true)); },
     "another door is listening there"},
    {"RegularFile", [](const fs::path& p, std::vector<int>&) { std::ofstream(p) << "keep me"; },
     "there is a file there that is not a socket"},
    {"Directory", [](const fs::path& p, std::vector<int>&) { fs::create_directory(p); },
     "there is a file there that is not a socket"},
    {"LinkToASocketOfADoorThatDied",
     [](const fs::path& p, std::vector<int>&) {
       ::close(BindSocket(p.string() + ".real", false));
       fs::create_symlink(p.string() + ".real", p);
     },
     "there is a file there that is not a socket"},
};

class SocketConsolePath : public SocketConsoleTest, public ::testing::WithParamInterface<PathCase> {};

// A socket file is replaced only when nothing answers on it; anything else stays as it is.
TEST_P(SocketConsolePath, IsTakenOnlyWhenNothingElseHoldsIt) {
  const PathCase& c = GetParam();
  c.prepare(path_, fds_);
  struct stat before {};
  const bool existed = ::lstat(path_.c_str(), &before) == 0;
  std::string error;
  const bool opened = OpenSocketConsole(path_, clock_, console_, error);
  if (c.error == nullptr) {
    EXPECT_TRUE(opened) << error;
    return;
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, "console socket " + path_ + ": " + c.error);
  struct stat after {};
  ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
  EXPECT_TRUE(existed);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Paths, SocketConsolePath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketConsoleTest, PathInAMissingDirectory) {
  std::string error;
  EXPECT_FALSE(OpenSocketConsole((dir_ / "none" / "console").string(), clock_, console_, error));
  EXPECT_EQ(error, "console socket " + (dir_ / "none" / "console").string() + ": No such file or directory");
}

TEST_F(SocketConsoleTest, AttachedConsoleSeesTheScreenAndTypesLocalKeys) {
  Open();
  screen_.Write("Paging the sysop");
  screen_.Put(24, 1, Cell{'S', 0x1F});
  auto client = Attach();
  ASSERT_TRUE(client->Attached());
  EXPECT_TRUE(console_.display->Attached());
  EXPECT_EQ(copy_.RowText(1).substr(0, 16), "Paging the sysop");
  EXPECT_EQ(copy_.At(24, 1), (Cell{'S', 0x1F}));
  EXPECT_EQ(copy_.CursorColumn(), 17);

  screen_.Put(13, 16, Cell{0xB2, 0x4F});
  Show(*client);
  EXPECT_EQ(copy_.At(13, 16), (Cell{0xB2, 0x4F}));

  client->SendKey(0x3D00);  // F3
  client->SendKey(0x2E63);  // c
  EXPECT_EQ(KeysAtTheDoor(), (std::vector<uint16_t>{0x3D00, 0x2E63}));
  EXPECT_FALSE(console_.keyboard->ScrollLock());
  client->SendScrollLock(true);
  EXPECT_FALSE(console_.keyboard->KeyPressed());
  EXPECT_TRUE(console_.keyboard->ScrollLock());
}

TEST_F(SocketConsoleTest, WatchesItsSocketAndTheConsolesAtEveryWait) {
  Open();
  std::vector<int> fds;
  console_.keyboard->Descriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  auto client = Attach();
  std::vector<int> attached;
  console_.keyboard->Descriptors(attached);
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached[0], fds[0]);
  client.reset();
  console_.keyboard->KeyPressed();
  std::vector<int> after;
  console_.keyboard->Descriptors(after);
  EXPECT_EQ(after, fds);
}

// A console that goes away is only a detach: its keys go with it, and the next one gets the
// whole screen.
TEST_F(SocketConsoleTest, AConsoleThatGoesIsADetachAndTheNextGetsTheWholeScreen) {
  Open();
  auto first = Attach();
  first->SendKey(0x1E61);
  first->SendScrollLock(true);
  first.reset();
  EXPECT_FALSE(console_.display->Attached());
  EXPECT_FALSE(console_.keyboard->KeyPressed());
  EXPECT_FALSE(console_.keyboard->ScrollLock());

  screen_.Write("written while nobody watched");
  console_.display->Refresh(screen_);
  copy_ = Screen();
  auto second = Attach();
  EXPECT_TRUE(console_.display->Attached());
  EXPECT_EQ(copy_.RowText(1).substr(0, 28), "written while nobody watched");
}

// The sysop starts the console again at once: the one that went is gone before the new one is
// looked at, so the new one is not refused as a second.
TEST_F(SocketConsoleTest, AConsoleStartedAgainAtOnceIsTaken) {
  Open();
  auto first = Attach();
  first.reset();
  copy_ = Screen();
  screen_.Write("still the door");
  auto again = Attach();
  EXPECT_TRUE(again->Attached()) << again->Why();
  EXPECT_EQ(copy_.RowText(1).substr(0, 14), "still the door");
}

TEST_F(SocketConsoleTest, ASecondConsoleIsRefusedAndTheFirstStays) {
  Open();
  auto first = Attach();
  AttachClient second(clock_);
  std::string error;
  ASSERT_TRUE(second.Connect(path_, error)) << error;
  console_.display->Refresh(screen_);
  Screen seen;
  EXPECT_FALSE(second.Receive(seen));
  EXPECT_FALSE(second.Attached());
  EXPECT_EQ(second.Why(), "the door refuses: another console is attached to this door");
  EXPECT_TRUE(console_.display->Attached());
  first->SendKey(0x011B);
  EXPECT_EQ(KeysAtTheDoor(), std::vector<uint16_t>{0x011B});
}

// A program connected to the socket, speaking the wire by hand.
struct RawPeer {
  explicit RawPeer(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawPeer() { ::close(fd); }
  void Say(const std::string& bytes) const {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // What the door has sent so far; `closed` tells whether it has also closed the connection.
  std::string Heard() {
    char buffer[8192];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) != 0;) {
      if (n < 0) return got;
      got.append(buffer, static_cast<size_t>(n));
    }
    closed = true;
    return got;
  }
  int fd = -1;
  bool connected = false, closed = false;
  std::string got;
};

// A program counts as an attached console only once its version byte has come and matched: until
// then it is shown nothing, a page still goes to the notify program, and a real console that comes
// meanwhile is taken. One silent for five seconds is closed; one of another version at once.
TEST_F(SocketConsoleTest, APeerIsAttachedOnlyOnceItsVersionHasCome) {
  struct Case {
    const char* name;
    std::string says;
    uint64_t waits_ms;
    bool closed;
  };
  const Case cases[] = {
      {"silent", "", 0, false},
      {"silent a while", "", 4900, false},
      {"silent five seconds", "", 5000, true},
      {"another version", "\x02", 0, true},
      {"another version and keys", "\x02" + attach::KeyFrame(0x2E63), 0, true},
  };
  for (const Case& c : cases) {
    Open();
    screen_.Write("the caller's reason");
    RawPeer peer(path_);
    ASSERT_TRUE(peer.connected) << c.name;
    console_.display->Refresh(screen_);
    if (!c.says.empty()) peer.Say(c.says);
    clock_.Advance(c.waits_ms);
    console_.display->Refresh(screen_);
    EXPECT_FALSE(console_.display->Attached()) << c.name;
    EXPECT_FALSE(console_.keyboard->KeyPressed()) << c.name;
    EXPECT_EQ(peer.Heard(), std::string(1, '\1')) << c.name;  // the door's version and no screen
    EXPECT_EQ(peer.closed, c.closed) << c.name;

    copy_ = Screen();
    auto console = Attach();
    EXPECT_TRUE(console->Attached()) << c.name << ": " << console->Why();
    EXPECT_EQ(copy_.RowText(1).substr(0, 19), "the caller's reason") << c.name;
    console_ = SocketConsole{};
  }
}

// The version byte may come late and split from the first key: the screen goes once it has come.
TEST_F(SocketConsoleTest, APeerWhoseVersionComesLateGetsTheScreenThen) {
  Open();
  screen_.Write("paging");
  RawPeer peer(path_);
  console_.display->Refresh(screen_);
  clock_.Advance(3000);
  console_.display->Refresh(screen_);
  EXPECT_EQ(peer.Heard(), std::string(1, '\1'));
  peer.Say(std::string(1, '\1') + attach::KeyFrame(0x2E63));
  console_.display->Refresh(screen_);
  EXPECT_TRUE(console_.display->Attached());
  EXPECT_EQ(KeysAtTheDoor(), std::vector<uint16_t>{0x2E63});
  const std::string heard = peer.Heard();
  ASSERT_GT(heard.size(), 2u);
  EXPECT_EQ(heard[1], static_cast<char>(attach::kScreenFrame));
  clock_.Advance(10'000);
  console_.display->Refresh(screen_);
  EXPECT_TRUE(console_.display->Attached());  // the wait is for the version byte only
}

// A door of another wire version: the console says so instead of misreading its frames.
TEST_F(SocketConsoleTest, ADoorOfAnotherVersionIsNotMisread) {
  const int listener = BindSocket(path_, true);
  fds_.push_back(listener);
  AttachClient client(clock_);
  std::string error;
  ASSERT_TRUE(client.Connect(path_, error)) << error;
  const int door = ::accept(listener, nullptr, nullptr);
  fds_.push_back(door);
  const std::string later_door = std::string(1, '\2') + attach::EncodeFrame(attach::kScreenFrame, "\x19\1\1\1");
  ASSERT_EQ(::write(door, later_door.data(), later_door.size()), static_cast<ssize_t>(later_door.size()));
  EXPECT_FALSE(client.Receive(copy_));
  EXPECT_FALSE(client.Attached());
  EXPECT_EQ(client.Why(), "the door speaks wire version 2, this end speaks 1");
}

// The door's end: the console gets the last screen and learns that the door has ended.
TEST_F(SocketConsoleTest, TheConsoleSeesTheLastScreenAndTheDoorsEnd) {
  Open();
  auto client = Attach();
  screen_.Write("\xFE EXITING...");
  console_ = SocketConsole{};
  EXPECT_FALSE(client->Receive(copy_));
  EXPECT_TRUE(client->DoorEnded());
  EXPECT_EQ(client->Why(), "the door has ended");
  EXPECT_EQ(copy_.RowText(1).substr(0, 12), "\xFE EXITING...");
}

// A console that takes nothing (stopped, or its terminal frozen) never holds the door up: the
// changes wait, and after ten seconds without progress it is dropped.
TEST_F(SocketConsoleTest, AConsoleThatTakesNothingIsDroppedAndTheDoorGoesOn) {
  Open();
  AttachClient client(clock_);
  std::string error;
  ASSERT_TRUE(client.Connect(path_, error)) << error;
  int small = 4096;
  ::setsockopt(client.Descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  for (int i = 0; i < 1000 && console_.display->Attached(); ++i) {
    for (int row = 1; row <= 25; ++row) screen_.Put(row, 1 + i % 80, Cell{static_cast<uint8_t>('a' + i % 26), 7});
    screen_.Write(std::string(2000, static_cast<char>('A' + i % 26)));
    console_.display->Refresh(screen_);
    clock_.Advance(100);
  }
  EXPECT_FALSE(console_.display->Attached());
  EXPECT_GT(clock_.MonotonicMs(), 10'000u);
}

struct RecordedTone {
  uint64_t at_ms;
  unsigned frequency_hz;  // 0 = off
  bool operator==(const RecordedTone&) const = default;
};

void PrintTo(const RecordedTone& t, std::ostream* os) { *os << "{" << t.at_ms << ", " << t.frequency_hz << "}"; }

std::vector<RecordedTone> Events(const RecordingSpeaker& speaker) {
  std::vector<RecordedTone> events;
  for (const auto& e : speaker.Events()) events.push_back({e.at_ms, e.frequency_hz});
  return events;
}

// The door's speaker sounds as before; the console gets each tone when it has ended and plays
// the tune in the door's rhythm: the tone lengths and the silences between them are kept.
TEST_F(SocketConsoleTest, TheConsolePlaysTheDoorsTonesInTheirRhythm) {
  Open();
  auto real = std::make_unique<RecordingSpeaker>(clock_);
  const RecordingSpeaker& door_speaker = *real;
  std::unique_ptr<Speaker> speaker = console_.forward_tones(std::move(real));
  auto client = Attach();
  RecordingSpeaker console_speaker(clock_);
  // 523 Hz for 300 ms, a 500 ms rest, 659 Hz for 200 ms and at once 784 Hz for 100 ms.
  const struct {
    uint64_t at_ms;
    unsigned hz;  // 0: off
  } door[] = {{0, 523}, {300, 0}, {800, 659}, {1000, 784}, {1100, 0}};
  size_t next = 0;
  for (uint64_t now = 0; now <= 3000; now += 10) {
    while (next < std::size(door) && door[next].at_ms == now) {
      if (door[next].hz == 0) speaker->Off();
      else speaker->Tone(door[next].hz);
      ++next;
    }
    console_.display->Refresh(screen_);
    client->Receive(copy_);
    client->PlayTones(console_speaker);
    clock_.Advance(10);
  }
  EXPECT_EQ(Events(door_speaker), (std::vector<RecordedTone>{{0, 523}, {300, 0}, {800, 659}, {1000, 784}, {1100, 0}}));
  // Each tone sounds at the console once it has ended at the door, 300 ms later for the first;
  // the rest and the lengths are those of the door.
  EXPECT_EQ(Events(console_speaker),
            (std::vector<RecordedTone>{{300, 523}, {600, 0}, {1100, 659}, {1300, 0}, {1300, 784}, {1400, 0}}));
}

TEST_F(SocketConsoleTest, NoConsoleNoTones) {
  Open();
  auto real = std::make_unique<RecordingSpeaker>(clock_);
  const RecordingSpeaker& door_speaker = *real;
  std::unique_ptr<Speaker> speaker = console_.forward_tones(std::move(real));
  speaker->Tone(440);
  clock_.Advance(200);
  speaker->Off();
  EXPECT_EQ(Events(door_speaker), (std::vector<RecordedTone>{{0, 440}, {200, 0}}));
}

// Only the door's own user and root may attach: the door closes on anyone else at once.
TEST_F(SocketConsoleTest, AConsoleOfAnotherUserIsClosedOnAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Open();
  // So that the other user reaches the check.
  ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
  int connected[2], verdict[2];
  ASSERT_EQ(::pipe(connected), 0);
  ASSERT_EQ(::pipe(verdict), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    SimulatedClock clock;
    AttachClient client(clock);
    std::string error;
    if (!client.Connect(path_, error)) ::_exit(4);
    [[maybe_unused]] ssize_t n = ::write(connected[1], "c", 1);
    Screen seen;
    for (int tries = 0; tries < 2000 && client.Receive(seen); ++tries) ::poll(nullptr, 0, 10);
    const std::string why = client.Why();
    n = ::write(verdict[1], why.data(), why.size());
    ::_exit(client.Attached() ? 5 : 0);
  }
  ::close(connected[1]);
  ::close(verdict[1]);
  char byte;
  ASSERT_EQ(::read(connected[0], &byte, 1), 1);
  EXPECT_FALSE(console_.display->Attached());
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char why[256] = {};
  [[maybe_unused]] ssize_t n = ::read(verdict[0], why, sizeof why - 1);
  EXPECT_EQ(std::string(why), "the door runs as user 0 and takes a console only from that user or root");
  ::close(connected[0]);
  ::close(verdict[0]);
  // The door's own user still attaches.
  auto own = Attach();
  EXPECT_TRUE(own->Attached());
}

}  // namespace
}  // namespace veluna
