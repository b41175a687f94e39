// The Zmodem sender's side: the first input byte picks the caller's line (bits 0 and 1: the
// loopback line, the same with a caller who does not send binary, the telnet layer over it, the
// UTF-8 layer over that), the rest is what the sender sends (a byte FFh and n: a pause of n
// tenths of a second), received into an attach directory. After the transfer the line is out of
// binary mode again, and nothing was written outside the attach directory (abort otherwise).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "rig/fuzz_door.h"
#include "zmodem/zmodem_receive.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxInput = 16384;
enum LineKind : uint8_t { kBinaryCaller, kTextCaller, kTelnet, kTelnetUtf8 };
constexpr uint8_t kLineKindMask = 0x03;

void PrepareLine(veluna::TestDoor& t, uint8_t kind) {
  if (kind == kTextCaller) t.line->SetCallerSendsBinary(false);
  if (kind >= kTelnet) veluna::StackLineLayer(t, veluna::MakeTelnetLayer);
  if (kind == kTelnetUtf8) veluna::StackLineLayer(t, veluna::MakeUtf8Layer);
}

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "zmodem: %s\n", what.c_str());
  std::abort();
}

// The door's directories as the rig made them, and received files directly in the attach one.
void CheckWrites(const veluna::TestDoor& t, const fs::path& attach) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(t.dir)) {
    const fs::path& path = entry.path();
    bool rig_directory = path == t.system_dir || path == t.node_dir || path == t.program_dir || path == attach;
    if (!rig_directory && (path.parent_path() != attach || entry.is_directory())) Fault("wrote " + path.string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  auto t = veluna::MakeTestDoor();
  const fs::path attach = t->dir / "attach";
  fs::create_directory(attach);
  PrepareLine(*t, data[0] & kLineKindMask);
  veluna::ScriptCallerBytes(*t, veluna::InputBytes(data + 1, size - 1));
  veluna::ZmodemReceive(t->door, attach.string());
  if (t->door.host.line->Binary()) Fault("the line stayed in binary mode");
  CheckWrites(*t, attach);
  return 0;
}
