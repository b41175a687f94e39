// The UTF-8 layer of the caller's line, alone or over the telnet layer as VELUNA_LINE stacks
// them: the first input byte's bit 0 stacks it over telnet, the rest is a script of the caller's
// and the door's bytes, reads and switches of binary mode (fuzz/rig/line_script.h). The caller's
// end decodes the UTF-8 back into code page 437 and drops the home the layer sends after a clear
// screen.
#include "platform/cp437.h"
#include "rig/line_script.h"

namespace {

constexpr size_t kMaxInput = 4096;
constexpr uint8_t kOverTelnet = 0x01;
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

std::string Utf8CallerEnd(std::string_view line_bytes, bool binary) {
  if (binary) return std::string(line_bytes);
  std::string decoded;
  veluna::Utf8Decoder decoder;
  for (char c : line_bytes) decoder.Feed(static_cast<uint8_t>(c), decoded);
  std::string door_bytes;
  for (size_t at = 0; at < decoded.size();) {
    bool clear = decoded.compare(at, kClearScreen.size(), kClearScreen) == 0;
    size_t taken = clear ? kClearScreen.size() : 1;
    door_bytes.append(decoded, at, taken);
    at += taken;
    if (clear && decoded.compare(at, kHome.size(), kHome) == 0) at += kHome.size();
  }
  return door_bytes;
}

std::string StackedCallerEnd(std::string_view line_bytes, bool binary) {
  return Utf8CallerEnd(veluna::TelnetCallerEnd(line_bytes, binary), binary);
}

std::unique_ptr<veluna::Line> MakeStack(std::unique_ptr<veluna::Line> below) {
  return veluna::MakeUtf8Layer(veluna::MakeTelnetLayer(std::move(below)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  std::string_view script = veluna::InputBytes(data + 1, size - 1);
  if (data[0] & kOverTelnet) {
    if (veluna::CallerStartsCompression(script)) return -1;
    veluna::RunLineScript(MakeStack, StackedCallerEnd, script);
  } else {
    veluna::RunLineScript(veluna::MakeUtf8Layer, Utf8CallerEnd, script);
  }
  return 0;
}
