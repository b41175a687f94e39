// BIOS key codes of the US keyboard, the keyboards without keys and the scripted keyboard of the
// tests.
#include "platform/keyboard.h"

#include <cctype>
#include <iterator>

#include "platform/clock.h"

namespace veluna {

namespace key {

namespace {
// Scan codes of the printable ASCII characters 0x20..0x7E on the US layout.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

uint16_t Code(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }
}  // namespace

uint16_t Alt(char letter) {
  auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c >= 'A' && c <= 'Z') return Code(kPrintableScan[c - 0x20], 0);
  if (c >= '1' && c <= '9') return Code(static_cast<uint8_t>(0x78 + c - '1'), 0);
  if (c == '0') return Code(0x81, 0);
  return 0;
}

uint16_t Char(uint8_t ch) {
  switch (ch) {
    case 0x08: return kBackspace;
    case 0x09: return kTab;
    case 0x0D: return kEnter;
    case 0x1B: return kEsc;
    case 0x7F: return Code(0x0E, 0x7F);  // Ctrl-Backspace
    default: break;
  }
  if (ch >= 0x20 && ch < 0x7F) return Code(kPrintableScan[ch - 0x20], ch);
  // Ctrl-A .. Ctrl-_ carry the scan code of the key held with Ctrl.
  if (ch >= 0x01 && ch < 0x20) return Code(kPrintableScan[ch + 0x40 - 0x20], ch);
  return Code(0, ch);  // typed on the numeric pad with Alt: no scan code
}

}  // namespace key

namespace {
class NullKeyboard : public Keyboard {
 public:
  bool KeyPressed() override { return false; }
  uint16_t ReadKey() override { return 0; }
  bool ScrollLock() override { return false; }
};

class HeadlessKeyboard : public NullKeyboard {
 public:
  bool ScrollLock() override { return led_.On(); }

 private:
  ScrollLockLed led_;
};
}  // namespace

std::unique_ptr<Keyboard> MakeNullKeyboard() { return std::make_unique<NullKeyboard>(); }

std::unique_ptr<Keyboard> MakeHeadlessKeyboard() { return std::make_unique<HeadlessKeyboard>(); }

// Keys stay in the order of their times; keys of one time in the order they were pushed.
void ScriptedKeyboard::Push(uint16_t key, uint64_t at_ms) {
  auto it = keys_.end();
  while (it != keys_.begin() && std::prev(it)->at_ms > at_ms) --it;
  keys_.insert(it, Timed{at_ms, key});
}

void ScriptedKeyboard::PushText(const char* text, uint64_t at_ms) {
  for (; *text != '\0'; ++text) Push(key::Char(static_cast<uint8_t>(*text)), at_ms);
}

bool ScriptedKeyboard::KeyPressed() {
  return !keys_.empty() && keys_.front().at_ms <= clock_.MonotonicMs();
}

uint16_t ScriptedKeyboard::ReadKey() {
  if (!KeyPressed()) return 0;
  uint16_t key = keys_.front().key;
  keys_.pop_front();
  return key;
}

}  // namespace veluna
