// The caller's keys: the input is what the caller sends (a byte FFh and n: a pause of n tenths of
// a second), read by the reason field, the page, the menu and the password field of the door.
#include "rig/fuzz_door.h"

namespace {
constexpr size_t kMaxInput = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  auto t = veluna::MakeFuzzDoor();
  veluna::ScriptCallerBytes(*t, veluna::InputBytes(data, size));
  veluna::RunDoor(*t);
  return 0;
}
