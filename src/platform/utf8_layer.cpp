// The caller's terminal speaks UTF-8: code page 437 goes out as UTF-8 and comes back as CP437.
// Such terminals do not home the cursor on a clear screen, so ESC [2J gets an ESC [H after it.
// In binary mode every byte passes unchanged both ways.
#include <string>

#include "platform/cp437.h"
#include "platform/line_stack.h"

namespace veluna {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

class Utf8Layer : public LineLayer {
 public:
  using LineLayer::LineLayer;

  void SetBinary(bool on) override {
    decoder_ = Utf8Decoder();  // half a character before the switch is nobody's
    cleared_ = 0;
    LineLayer::SetBinary(on);
  }

 protected:
  // Up to the end of each ESC [2J, then the home that follows it.
  void Encode(std::string_view bytes) override {
    if (Binary()) {
      Below().Send(bytes);
      return;
    }
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!EndsClearScreen(bytes[i])) continue;
      Below().Send(Cp437ToUtf8(bytes.substr(start, i + 1 - start)));
      Below().Send(kHome);
      start = i + 1;
    }
    if (start < bytes.size()) Below().Send(Cp437ToUtf8(bytes.substr(start)));
  }

  void Decode(const uint8_t* raw, size_t size, std::string& out) override {
    if (Binary()) {
      out.append(reinterpret_cast<const char*>(raw), size);
      return;
    }
    for (size_t i = 0; i < size; ++i) decoder_.Feed(raw[i], out);
  }

 private:
  // Whether c ends an ESC [2J; the sequence may come a byte at a time, cleared_ holds how much of
  // it has gone out.
  bool EndsClearScreen(char c) {
    if (c == kClearScreen[cleared_]) {
      if (++cleared_ < kClearScreen.size()) return false;
      cleared_ = 0;
      return true;
    }
    cleared_ = c == kClearScreen[0] ? 1 : 0;
    return false;
  }

  Utf8Decoder decoder_;
  size_t cleared_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeUtf8Layer(std::unique_ptr<Line> below) {
  return std::make_unique<Utf8Layer>(std::move(below));
}

}  // namespace veluna
