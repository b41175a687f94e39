// The real door with its files broken the ways a host can break them: a device or a FIFO where a
// file should be, and a file size limit below EXITINFO.BBS. The door reads nothing for ever, loses
// no file, and ends through its exit handler.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

// Puts `target` (a device or a FIFO) under every variant of a display file of the door directory.
void EveryVariantIs(const SampleBbs& bbs, const std::string& base, const fs::path& target) {
  for (const char* ext : {"ASC", "ANS", "AVT", "PCB", "RIP"}) {
    const fs::path variant = bbs.layout.door_dir / (base + "." + ext);
    fs::remove(variant);
    fs::create_symlink(target, variant);
  }
}

TEST(BrokenFiles, ADeviceAsTheConfigurationEndsTheStartWithAccessDenied) {
  SampleBbs bbs(RemoteCaller());
  const fs::path ctl = bbs.layout.door_dir / "VELUNA!.CTL";
  fs::remove(ctl);
  fs::create_symlink("/dev/zero", ctl);
  DoorProcess door(bbs, "stdio");
  EXPECT_EQ(door.Wait(), 1);
  const std::string errors = door.Errors();
  EXPECT_TRUE(Contains(errors, "! ERROR 005 : ACCESS TO ")) << errors;
  EXPECT_TRUE(Contains(errors, "VELUNA!.CTL DENIED")) << errors;
}

// The page screen is a device that never ends and the page tune a device: the sysop is told of
// the screen, the caller gets the dialogue without it, the built-in tune plays, and the door ends
// as it always does.
TEST(BrokenFiles, ADeviceAsAScreenOrATuneIsNotRead) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  EveryVariantIs(bbs, "PAGING", "/dev/zero");
  bbs.SetDoorKey("PAGETUNE", "/dev/zero");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Ring the bell\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0);
  const std::string errors = door.Errors();
  EXPECT_TRUE(Contains(errors, "PAGING.ASC DENIED")) << errors;
  EXPECT_LT(door.Received().size(), 64u * 1024) << "the caller got a device's bytes";
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Sysop paged (no response)"));
}

// A FIFO that nobody writes would hold up the open itself.
TEST(BrokenFiles, AFifoAsAScreenIsNotOpened) {
  SampleBbs bbs(RemoteCaller());
  bbs.DialogueWithoutKeys();
  const fs::path fifo = bbs.dir / "screen.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EveryVariantIs(bbs, "PAGING", fifo);
  DoorProcess door(bbs, "stdio");
  EXPECT_EQ(door.Wait(), 0);
  const std::string errors = door.Errors();
  EXPECT_TRUE(Contains(errors, "PAGING.ASC DENIED")) << errors;
}

// EXITINFO.BBS is larger than the largest file the door may write: the write fails, the BBS finds
// the old file whole, and the door ends as it would have, its node's files removed.
TEST(BrokenFiles, ExitInfoBeyondTheFileSizeLimitKeepsTheOldFile) {
  SampleBbs bbs(RemoteCaller());
  bbs.DialogueWithoutKeys();
  const fs::path exit_info = bbs.layout.node_dir / "EXITINFO.BBS";
  const std::string before = ReadFile(exit_info);
  ASSERT_GT(before.size(), 2048u);
  const fs::path semaphores = bbs.Config().SemaphorePath();
  WriteFile(semaphores / "USERDOES.1", "Paging the sysop\r\n");
  WriteFile(semaphores / "RAREADY.1", "");
  DoorStart start;
  start.file_size_limit = 2048;
  DoorProcess door(bbs, "stdio", {}, {}, start);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(ReadFile(exit_info), before);
  const std::string errors = door.Errors();
  EXPECT_TRUE(Contains(errors, "! ERROR 101 : WRITING EXITINFO.BBS")) << errors;
  EXPECT_FALSE(fs::exists(semaphores / "USERDOES.1"));
  EXPECT_FALSE(fs::exists(semaphores / "RAREADY.1"));
  EXPECT_EQ(ReadFile(bbs.layout.system_dir / "BRX!ERR.TXT"), "");
  for (const auto& entry : fs::directory_iterator(bbs.layout.node_dir)) {
    EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path() << " left behind";
  }
}

}  // namespace
}  // namespace veluna::e2e
