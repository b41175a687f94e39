// The fuzz targets' door: the rig's sample BBS with a remote caller, scripted on the clock.
#include "rig/fuzz_door.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "door/program_flow.h"

namespace veluna {

namespace {

constexpr uint16_t kCallerSpeed = 38400;
constexpr uint8_t kPauseByte = 0xFF;
constexpr uint64_t kPauseStepMs = 100;
constexpr uint64_t kLastByteMs = 2 * 60 * 1000;
constexpr uint64_t kCarrierAfterMs = 20 * 1000;
// A session without a caller on the line (no usable EXITINFO.BBS, or -L) waits for the sysop's
// keys alone; the sysop hangs up after everything the scripts hold.
constexpr uint64_t kSysopHangsUpMs = 3 * 60 * 1000;

// The sample caller's keys, each at its time: the reason at once; after the page of the sample's
// 20 seconds Enter on the emergency entry and the password; after the emergency page's 15
// seconds Up to the quit entry and Enter.
struct Keys {
  uint64_t at_ms;
  const char* bytes;
};
constexpr Keys kSampleCaller[] = {
    {0, "Help with the lighthouse\r"}, {30000, "\r"}, {31000, "LANTERN\r"}, {60000, "8"}, {61000, "\r"},
};
constexpr uint64_t kSampleCallerHangsUpMs = 120000;

constexpr uint64_t kEnterEveryMs = 2000;
constexpr uint64_t kEnterCallerHangsUpMs = 60000;

// Makes `to` a copy of `from`, replacing what it held: a directory with all below it, or one
// file. The fuzzer's timer signal may interrupt the copy of a file; the copy then starts again.
void Copy(const std::filesystem::path& from, const std::filesystem::path& to, bool whole_tree) {
  std::error_code error;
  do {
    if (whole_tree) {
      std::filesystem::remove_all(to);
      std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    } else {
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    }
  } while (error == std::errc::interrupted);
  if (error) throw std::filesystem::filesystem_error("cannot copy", from, to, error);
}

// Writing the sample (its screens above all) takes longer than most runs of the door, so it is
// written once, with a pristine copy beside it, and restored from that copy for every input.
struct PristineSample {
  std::unique_ptr<TestDoor> owner;  // holds the sample's directory while the process lives
  std::filesystem::path copy;
};

const PristineSample& Pristine() {
  static const PristineSample pristine = [] {
    SampleBbsOptions options;
    options.caller_speed = kCallerSpeed;
    // With DOS paths in its files the sample reads the same wherever it is written, so one seed
    // fits every run's BBS, and a path in a fuzzed file reaches no host directory the drive map
    // does not name.
    options.paths = SamplePaths::kDos;
    PristineSample sample{MakeSampleTestDoor(options), {}};
    sample.copy = sample.owner->dir / "pristine";
    Copy(sample.owner->sample->root, sample.copy, true);
    return sample;
  }();
  return pristine;
}

std::unique_ptr<TestDoor> DoorOnSample(const SampleBbsLayout& layout) {
  auto t = MakeTestDoor();
  UseSampleBbs(*t, layout);
  t->keys->Push(key::Alt('H'), kSysopHangsUpMs);
  return t;
}

}  // namespace

std::unique_ptr<TestDoor> MakeFuzzDoor() {
  const PristineSample& pristine = Pristine();
  const SampleBbsLayout& layout = *pristine.owner->sample;
  Copy(pristine.copy, layout.root, true);  // over what the last input's door left
  return DoorOnSample(layout);
}

std::unique_ptr<TestDoor> MakeFuzzDoor(SampleFiles written) {
  const PristineSample& pristine = Pristine();
  const SampleBbsLayout& layout = *pristine.owner->sample;
  for (const std::filesystem::path& file : written(layout)) {
    Copy(pristine.copy / std::filesystem::relative(file, layout.root), file, false);
  }
  return DoorOnSample(layout);
}

void StackLineLayer(TestDoor& t, LineLayerMaker make_layer) {
  t.door.host.line = make_layer(std::move(t.door.host.line));
}

void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void ScriptSampleCaller(TestDoor& t) {
  for (const Keys& keys : kSampleCaller) t.line->Script(keys.bytes, keys.at_ms);
  t.line->DropCarrierAt(kSampleCallerHangsUpMs);
}

void ScriptEnterKeys(TestDoor& t) {
  for (uint64_t at_ms = kEnterEveryMs; at_ms < kEnterCallerHangsUpMs; at_ms += kEnterEveryMs) {
    t.line->Script("\r", at_ms);
  }
  t.line->DropCarrierAt(kEnterCallerHangsUpMs);
}

void ScriptCallerBytes(TestDoor& t, std::string_view input) {
  uint64_t at_ms = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    char byte = input[i];
    bool marked = static_cast<uint8_t>(byte) == kPauseByte && i + 1 < input.size();
    if (marked && static_cast<uint8_t>(input[i + 1]) != kPauseByte) {
      at_ms = std::min(at_ms + static_cast<uint8_t>(input[++i]) * kPauseStepMs, kLastByteMs);
      continue;
    }
    if (marked) ++i;  // FFh twice: the byte FFh
    t.line->Script(std::string(1, byte), at_ms);
  }
  t.line->DropCarrierAt(at_ms + kCarrierAfterMs);
}

void RunDoor(TestDoor& t) {
  RunUntilHalt(t, [](Door& d) {
    StartVeluna(d);
    RunPageDialogue(d);
    FinishDoor(d);
  });
}

}  // namespace veluna
