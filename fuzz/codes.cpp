// Colour codes, text macros and the language file: the input is a text, a 0 byte and the
// caller's language file; the door starts on the sample BBS with that file and shows the text.
#include <string_view>

#include "door/program_flow.h"
#include "rig/fuzz_door.h"
#include "term/output.h"

namespace {
constexpr size_t kMaxInput = 8192;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  std::string_view input = veluna::InputBytes(data, size);
  size_t end = input.find('\0');
  std::string_view text = input.substr(0, end);
  auto t = veluna::MakeFuzzDoor();
  if (end != std::string_view::npos) veluna::WriteFuzzFile(t->sample->language_file, input.substr(end + 1));
  veluna::ScriptEnterKeys(*t);
  veluna::RunUntilHalt(*t, [text](veluna::Door& d) {
    veluna::StartVeluna(d);
    veluna::OutText(d, text);
  });
  return 0;
}
