// Prompt files: the input is PROMPTS\PROMPT.1 of the sample BBS, played until the caller's Enter.
#include "door/program_flow.h"
#include "rig/fuzz_door.h"
#include "term/prompt_file.h"

namespace {
constexpr size_t kMaxInput = 8192;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  auto t = veluna::MakeFuzzDoor();
  veluna::WriteFuzzFile(t->system_dir / "PROMPTS" / "PROMPT.1", veluna::InputBytes(data, size));
  veluna::ScriptEnterKeys(*t);
  veluna::RunUntilHalt(*t, [](veluna::Door& d) {
    veluna::StartVeluna(d);
    veluna::ShowPrompt(d, 1, false, 0);
  });
  return 0;
}
