// The message bases on a small disk of their own that is full when a caller's first letter comes:
// the real door's writes fail as the kernel fails them. The Hudson base gains no part of the
// letter, the JAM base that cannot be made holds no byte, the sysop is told which file could not
// be written, the caller that the letter was not taken, and the door ends as on any other
// refused letter. (A letter that fits the disk's last page is taken: the byte-exact cases are the
// message tests' own, on the files' fault seam.)
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "e2e/letter_dialogue.h"
#include "rig/scratch_disk.h"

namespace veluna::e2e {
namespace {

constexpr size_t kDiskBytes = 256 * 1024;

using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& dir) {
  Snapshot files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

// Fills the disk at dir until a write fails.
void FillUp(const fs::path& dir) {
  std::ofstream filler(dir / ".filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), block.size())) filler.flush();
}

struct BaseCase {
  const char* name;
  uint16_t area;
  std::function<fs::path(const SampleBbsLayout&)> dir;  // the base's directory: the small disk
  std::vector<DialogueStep> steps;
};

void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

// The JAM area's base is made with its first letter, after the subject: it cannot be made.
std::vector<DialogueStep> BaseNotMadeSteps() {
  std::vector<DialogueStep> steps = LetterSteps("Full disk", "First letter", "");
  steps.resize(5);  // up to the subject
  steps.push_back({"Error accessing Message base, sorry!", ""});
  steps.push_back({"Press [Enter] to go on", "\r"});
  steps.push_back({kMenuParked, "2"});
  steps.push_back({kMenuParked, "\r"});
  return steps;
}

const BaseCase kBases[] = {
    {"Hudson", sample_bbs::kHudsonArea, [](const SampleBbsLayout& l) { return l.msgbase_dir; },
     RefusedLetterSteps("Full disk", "First letter", "Written on a full disk.")},
    {"NewJam", sample_bbs::kJamArea, [](const SampleBbsLayout& l) { return l.jam_base.parent_path(); },
     BaseNotMadeSteps()},
};

class FullDisk : public ::testing::TestWithParam<BaseCase> {};

TEST_P(FullDisk, TheBaseGainsNoPartOfTheLetter) {
  const BaseCase& c = GetParam();
  SampleBbsOptions options = RemoteCaller();
  options.leave_message_area = c.area;
  SampleBbs bbs(options);
  bbs.ShortPages();
  const fs::path dir = c.dir(bbs.layout);
  if (c.area == sample_bbs::kJamArea) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  }
  const Snapshot before = Take(dir);
  ScratchDisk disk(dir, kDiskBytes);
  if (!disk.Mounted()) GTEST_SKIP() << "this process may not mount a file system";
  for (const auto& [name, bytes] : before) WriteFile(dir / name, bytes);
  FillUp(dir);

  DoorProcess door(bbs, "stdio");
  Caller caller{door};
  ASSERT_TRUE(caller.TakeAll(c.steps));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(Contains(door.Errors(), "! ERROR 101 : WRITING ")) << door.Errors();
  fs::remove(dir / ".filler");
  for (const auto& [name, bytes] : Take(dir)) {
    EXPECT_EQ(bytes, before.count(name) ? before.at(name) : "") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, FullDisk, ::testing::ValuesIn(kBases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
