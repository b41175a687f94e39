// The real veluna binary against a sample BBS, the caller on a pipe or a TCP connection, the
// console headless and the speaker written to a WAV file.
#include <gtest/gtest.h>

#include <sstream>

#include "door/tune_script.h"
#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"
#include "e2e/wav_reader.h"
#include "rig/fifo_reader.h"

namespace veluna::e2e {
namespace {

TEST(PagingDoor, UnansweredPageThenQuit) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  uint16_t pages_before = bbs.ExitInfo().PagesMade();
  fs::path wav_path = bbs.dir / "page.wav";
  DoorProcess door(bbs, "stdio", {{"VELUNA_SPEAKER", "wav:" + wav_path.string()}});
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Need a hand\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();

  EXPECT_TRUE(Contains(door.Received(), "The sysop's bell is ringing now"));
  EXPECT_TRUE(Contains(door.Received(), kMenuScreen));
  ExitInfoRecord info = bbs.ExitInfo();
  EXPECT_EQ(info.PagesMade(), pages_before + 1);
  EXPECT_EQ(info.PageReason(), "Need a hand");
  EXPECT_EQ(info.StatusPage(), 1);
  EXPECT_TRUE(info.WantsChat());
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "RA01 Reason for chat : Need a hand\r\n")) << log;
  EXPECT_TRUE(Contains(log, "RA01 Sysop paged (no response)\r\n")) << log;
  std::string door_log = bbs.DoorLog();
  EXPECT_TRUE(Contains(door_log, std::string(sample_bbs::kCallerName) + " (" + sample_bbs::kCallerHandle +
                                     ")\r\nNeed a hand\r\n\r\n"))
      << door_log;

  // The caller's handle is in VIP.CTL: the page played the VIP tune from its first tone on.
  std::istringstream tune(ReadFile(bbs.layout.door_dir / "VIP.TUN"));
  std::optional<ToneStep> first;
  for (std::string line; !first && std::getline(tune, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    first = ParseToneLine(line);
  }
  ASSERT_TRUE(first && first->frequency >= 19);
  Wav wav = ParseWav(ReadFile(wav_path));
  ASSERT_GT(wav.sample_rate, 0);
  double start = FirstSoundAt(wav);
  EXPECT_GE(wav.Seconds() - start, 1.4);  // the page's second and its extra half
  double tone_s = std::min(first->steps / 100.0, 0.1);
  EXPECT_NEAR(FrequencyBetween(wav, start, start + tone_s), first->frequency, first->frequency * 0.05);
}

TEST(PagingDoor, EscInTheReasonEndsWithoutAPage) {
  SampleBbs bbs(RemoteCaller());
  uint16_t pages_before = bbs.ExitInfo().PagesMade();
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  ExitInfoRecord info = bbs.ExitInfo();
  EXPECT_EQ(info.PagesMade(), pages_before);
  EXPECT_EQ(info.StatusPage(), 1);
  EXPECT_FALSE(Contains(bbs.SystemLog(), "Reason for chat"));
  EXPECT_FALSE(Contains(door.Received(), kMenuScreen));
}

TEST(PagingDoor, EmergencyPageFromTheMenu) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  uint16_t pages_before = bbs.ExitInfo().PagesMade();
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Urgent\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send("\r");  // Enter on the emergency entry
  ASSERT_TRUE(door.WaitFor(kPasswordScreen)) << door.Received();
  size_t after_password = door.Received().size();
  std::string password = sample_bbs::kEmergencyPassword;
  for (char& c : password) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  door.Send(password + "\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown, after_password)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "RA01 EMERGENCY PAGED SYSOP !\r\n")) << log;
  EXPECT_TRUE(Contains(bbs.DoorLog(), "\r\nEMERGENCY PAGED SYSOP !\r\n\r\n"));
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), pages_before + 1);  // only the normal page counts
  EXPECT_EQ(bbs.ExitInfo().PageReason(), "Urgent");
  EXPECT_FALSE(Contains(door.Received().substr(after_password), password));  // masked
}

TEST(PagingDoor, PagesAboveTheMaximumAreRefused) {
  SampleBbs bbs(RemoteCaller());
  ExitInfoRecord info = bbs.ExitInfo();
  info.SetPagesMade(static_cast<uint16_t>(bbs.Config().MaxPages() + 1));
  bbs.SetExitInfo(info);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor("as often as one call allows")) << door.Received();
  door.Send("\r");  // the prompt under the refusal
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_FALSE(Contains(door.Received(), kReasonScreen));
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), info.PagesMade());
  EXPECT_FALSE(Contains(bbs.SystemLog(), "Sysop paged"));
}

TEST(PagingDoor, CallerOnATcpConnection) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  DoorProcess door(bbs, "listen:127.0.0.1:" + std::to_string(FreePort()));
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Over the net\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(bbs.ExitInfo().PageReason(), "Over the net");
}

// No console watches the headless door, so the page is announced to the notify program. A reason
// that looks like an option reaches it as data, after "--".
TEST(PagingDoor, PageStartsTheNotifyProgram) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  fs::path fifo = bbs.dir / "notify.fifo";
  ASSERT_TRUE(MakeFifo(fifo));
  DoorProcess door(bbs, "stdio", {{"VELUNA_PAGE_NOTIFY", BinPath("write_args") + " " + fifo.string()}});
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("-f/etc/hostname\r");
  EXPECT_EQ(ReadFifoUntilClosed(fifo), "--\n1\n-f/etc/hostname\n");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
}

TEST(PagingDoor, CallerHangsUpDuringTheReason) {
  SampleBbs bbs(RemoteCaller());
  std::string exit_info_before = ReadFile(bbs.layout.node_dir / "EXITINFO.BBS");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Half a rea");
  door.HangUp();
  EXPECT_EQ(door.Wait(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier"));
  EXPECT_EQ(ReadFile(bbs.layout.node_dir / "EXITINFO.BBS"), exit_info_before);
}

// Host paths are not held to the 79 characters of the BBS files: the door deep in a directory
// tree still finds its configuration (the BBS's own paths are DOS paths through the drive map).
TEST(PagingDoor, LongHostPathsWork) {
  SampleBbsOptions options = RemoteCaller();
  options.paths = SamplePaths::kDos;
  SampleBbs bbs(options, fs::path("bbs") / std::string(40, 'd') / std::string(40, 'e'));
  ASSERT_GT(bbs.layout.door_dir.string().size(), 90u);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received() << door.Errors();
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
}

// A caller who sends keys and closes the input at once has hung up: the keys the door has not
// read go with the call, and the door ends as on any lost carrier, writing nothing back.
TEST(PagingDoor, ScriptedCallerClosingItsInputHasHungUp) {
  SampleBbs bbs(RemoteCaller());
  bbs.BackdateExitInfo();
  DoorProcess door(bbs, "stdio");
  door.Send("\x1b");
  door.HangUp();
  EXPECT_EQ(door.Wait(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier"));
  EXPECT_FALSE(bbs.ExitInfoRewritten());
}

TEST(PagingDoor, MissingConfigurationEndsWithCodeOne) {
  SampleBbs bbs(RemoteCaller());
  fs::remove(bbs.layout.door_dir / "VELUNA!.CTL");
  DoorProcess door(bbs, "stdio");
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_TRUE(Contains(door.Errors(), "NOT FOUND")) << door.Errors();
  EXPECT_FALSE(Contains(door.Received(), kReasonScreen));
}

}  // namespace
}  // namespace veluna::e2e
