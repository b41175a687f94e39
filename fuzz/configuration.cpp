// The door's configuration file: the input is VELUNA!.CTL of the sample BBS, and the sample
// caller goes through the whole dialogue that its values shape (fields, bar, menu, tunes, logs).
#include "rig/fuzz_door.h"

namespace {
constexpr size_t kMaxInput = 8192;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  auto t = veluna::MakeFuzzDoor();
  veluna::WriteFuzzFile(t->program_dir / "VELUNA!.CTL", veluna::InputBytes(data, size));
  veluna::ScriptSampleCaller(*t);
  veluna::RunDoor(*t);
  return 0;
}
