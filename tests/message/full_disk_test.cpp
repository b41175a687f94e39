// A message base on a disk that fills up while a message is saved, at every byte the save
// writes: the base is left exactly as it was, the sysop is told which file could not be
// written, and the next message goes in once there is room again.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "message/area_base.h"
#include "message/hudson_base.h"
#include "message/jam_base.h"
#include "message/message_rig.h"

namespace veluna {
namespace {

using Snapshot = std::map<std::string, std::string>;  // file name -> bytes

struct BaseKind {
  const char* name;
  std::function<std::unique_ptr<MessageBase>(BaseRig&)> make;
  std::function<fs::path(const BaseRig&)> dir;
  std::function<size_t(const BaseRig&)> messages;  // as a reader finds them, problems counted as none
};

void PrintTo(const BaseKind& k, std::ostream* os) { *os << k.name; }

Snapshot Take(const fs::path& dir) {
  Snapshot files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = Slurp(entry.path());
  return files;
}

// Each file's size, for a message that says how a base changed.
std::string Sizes(const Snapshot& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += name + " " + std::to_string(bytes.size()) + "; ";
  return text;
}

void Restore(const fs::path& dir, const Snapshot& files) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);
}

// From now on every file of dir takes `space_left` more bytes, then its writes fail as on a
// full disk.
void FillDiskOf(BaseRig& rig, const fs::path& dir, uint64_t space_left) {
  auto faults = std::make_shared<DiskFaults>();
  faults->space_left = space_left;
  faults->on_disk = [prefix = dir.string() + "/"](const std::string& path) { return path.rfind(prefix, 0) == 0; };
  rig.d.host.files->SetDiskFaults(faults);
}

std::string ErrorLines(const TestDoor& t) {
  std::string all;
  for (const std::string& line : t.error_lines) all += line + "\n";
  return all;
}

const BaseKind kKinds[] = {
    {"Hudson",
     [](BaseRig& rig) {
       auto base = std::make_unique<HudsonBase>();
       base->SetPath(rig.HudsonPath(1));
       return base;
     },
     [](const BaseRig& rig) { return rig.hudson_dir; },
     [](const BaseRig& rig) {
       hudson_reader::Base b = hudson_reader::Read(rig.hudson_dir);
       EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
       return b.messages.size();
     }},
    {"Jam",
     [](BaseRig& rig) {
       auto base = std::make_unique<JamBase>();
       base->SetPath(rig.jam_base.string());
       return base;
     },
     [](const BaseRig& rig) { return rig.jam_base.parent_path(); },
     [](const BaseRig& rig) {
       jam_reader::Base b = jam_reader::Read(rig.jam_base);
       EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
       return b.messages.size();
     }},
};

class BaseOnAFullDisk : public ::testing::TestWithParam<BaseKind> {};

TEST_P(BaseOnAFullDisk, IsLeftAsItWasWhereverTheSaveStops) {
  const BaseKind& kind = GetParam();
  BaseRig rig;
  {
    auto earlier = kind.make(rig);
    ASSERT_TRUE(earlier->Open(rig.d));
    ASSERT_EQ(WriteLetter(rig.d, *earlier), 0);
    earlier->Close();
  }
  const fs::path dir = kind.dir(rig);
  const Snapshot before = Take(dir);
  Letter letter;
  letter.subject = "Second letter";
  letter.lines.assign(20, std::string(70, 'x'));  // more than one Hudson text block

  uint64_t room = 0;
  for (;; ++room) {
    Restore(dir, before);
    rig.t->error_lines.clear();
    FillDiskOf(rig, dir, room);
    auto base = kind.make(rig);
    ASSERT_TRUE(base->Open(rig.d)) << room;
    uint16_t result = WriteLetter(rig.d, *base, letter);
    base->Close();
    if (result == 0) break;
    const Snapshot after = Take(dir);
    ASSERT_TRUE(after == before) << "the disk was full after " << room << " bytes: " << Sizes(after)
                                 << "instead of " << Sizes(before);
    EXPECT_NE(ErrorLines(*rig.t).find("! ERROR 101 : WRITING "), std::string::npos)
        << room << ": " << ErrorLines(*rig.t);
    ASSERT_LT(room, 64u * 1024) << "the save never got through";
  }
  EXPECT_GT(room, 0u);
  EXPECT_EQ(kind.messages(rig), 2u);

  // The disk that refused a message takes the next one once there is room.
  Restore(dir, before);
  FillDiskOf(rig, dir, room / 2);
  {
    auto refused = kind.make(rig);
    ASSERT_TRUE(refused->Open(rig.d));
    EXPECT_NE(WriteLetter(rig.d, *refused, letter), 0);
    refused->Close();
  }
  rig.d.host.files->SetDiskFaults(nullptr);
  auto base = kind.make(rig);
  ASSERT_TRUE(base->Open(rig.d));
  EXPECT_EQ(WriteLetter(rig.d, *base, letter), 0);
  base->Close();
  EXPECT_EQ(kind.messages(rig), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BaseOnAFullDisk, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A JAM area's first message on a full disk: no base is made, the sysop is told, and the base is
// made with the next message once there is room.
TEST(NewJamBaseOnAFullDisk, IsNotMadeUntilThereIsRoom) {
  BaseRig rig;
  const fs::path dir = rig.jam_base.parent_path();
  for (const char* ext : {".JHR", ".JDT", ".JDX", ".JLR"}) fs::remove(WithExt(rig.jam_base, ext));
  FillDiskOf(rig, dir, 100);
  JamBase refused;
  refused.SetPath(rig.jam_base.string());
  EXPECT_FALSE(refused.Open(rig.d));
  refused.Close();
  EXPECT_NE(ErrorLines(*rig.t).find("! ERROR 101 : WRITING "), std::string::npos) << ErrorLines(*rig.t);
  EXPECT_EQ(fs::file_size(WithExt(rig.jam_base, ".JHR")), 0u);

  rig.d.host.files->SetDiskFaults(nullptr);
  JamBase base;
  base.SetPath(rig.jam_base.string());
  ASSERT_TRUE(base.Open(rig.d));
  EXPECT_EQ(WriteLetter(rig.d, base), 0);
  base.Close();
  jam_reader::Base b = jam_reader::Read(rig.jam_base);
  EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
  EXPECT_EQ(b.messages.size(), 1u);
}

}  // namespace
}  // namespace veluna
