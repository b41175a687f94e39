// The telnet layer of the caller's line: the input is a script of the caller's and the door's
// bytes, reads and switches of binary mode (fuzz/rig/line_script.h).
#include "rig/line_script.h"

namespace {

constexpr size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view script = veluna::InputBytes(data, size);
  if (size > kMaxInput || veluna::CallerStartsCompression(script)) return -1;
  veluna::RunLineScript(veluna::MakeTelnetLayer, veluna::TelnetCallerEnd, script);
  return 0;
}
