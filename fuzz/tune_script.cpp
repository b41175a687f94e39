// Tune scripts: the input is a tune file, played once through as the tune player plays it, then
// as the page tune of the door, with the page's bar and key reads after each tone.
#include "door/paging.h"
#include "door/program_flow.h"
#include "door/tune_script.h"
#include "rig/fuzz_door.h"

namespace {
constexpr size_t kMaxInput = 4096;
constexpr uint8_t kPageSeconds = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  auto t = veluna::MakeFuzzDoor();
  std::string tune = (t->program_dir / "FUZZ.TUN").string();
  veluna::WriteFuzzFile(tune, veluna::InputBytes(data, size));
  veluna::RunUntilHalt(*t, [&tune](veluna::Door& d) {
    veluna::TuneFile file;
    if (file.Open(*d.host.files, *d.host.clock, tune) != 0) return;
    veluna::PlayTuneScript(d, file, true);
    file.Close();
    veluna::StartVeluna(d);
    veluna::PageSysop(d, tune, kPageSeconds);
  });
  return 0;
}
