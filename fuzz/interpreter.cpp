// The local screen interpreter: the input is a screen set-up (rows, local output, a text window)
// and the ANSI and AVATAR text drawn on it.
#include "rig/fuzz_door.h"
#include "term/interpreter.h"

namespace {

constexpr size_t kMaxInput = 16384;
// Set-up bytes: flags (bit 0: 50 rows, bit 1: local output off), then the window's left, top,
// right and bottom (a window the screen cannot have is ignored, as the console ignores it).
constexpr size_t kSetUp = 5;
constexpr uint8_t kTallScreen = 0x01, kLocalOutputOff = 0x02;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetUp || size > kMaxInput) return -1;
  veluna::TestDoorOptions options;
  options.rows = data[0] & kTallScreen ? veluna::Screen::kMaxRows : 25;
  auto t = veluna::MakeTestDoor(options);
  veluna::Door& d = t->door;
  d.term.local_output_off = (data[0] & kLocalOutputOff) != 0;
  d.host.screen->SetWindow(data[1], data[2], data[3], data[4]);
  veluna::RenderLocal(d, veluna::InputBytes(data + kSetUp, size - kSetUp));
  return 0;
}
