#pragma once
// The local keyboard as BIOS 16-bit key codes (scan code high, character low) and the shift state.
// A key from the caller's line is never a local key: only this interface gives local keys.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veluna {

class Clock;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyPressed() = 0;   // a key is waiting
  virtual uint16_t ReadKey() = 0;  // the next key; 0 when none is waiting
  virtual bool ScrollLock() = 0;   // Scroll Lock shift state
  // The descriptors a wait watches for keys (the real clock's poll()); none by default.
  virtual void Descriptors(std::vector<int>& /*fds*/) const {}
  // No key can come from it any more: a console of none, or a terminal that has hung up.
  virtual bool Gone() { return false; }
};

std::unique_ptr<Keyboard> MakeNullKeyboard();

// The Scroll Lock of the machine's own keyboard as Linux keeps it: the lock flag of the virtual
// console the door runs on, or else the scroll-lock LED of any keyboard.
class ScrollLockLed {
 public:
  explicit ScrollLockLed(int console_fd = -1, std::string leds_directory = "/sys/class/leds")
      : console_fd_(console_fd), leds_directory_(std::move(leds_directory)) {}
  bool On() const;

 private:
  int console_fd_;
  std::string leds_directory_;
};

// No keys, as the null keyboard, but the machine's Scroll Lock: a door without a console still
// plays its page silently while a sysop at the machine has Scroll Lock on.
std::unique_ptr<Keyboard> MakeHeadlessKeyboard();

// Tests: keys that become available at virtual times of the clock.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(const Clock& clock) : clock_(clock) {}
  void Push(uint16_t key, uint64_t at_ms = 0);  // available from clock time at_ms on
  void PushText(const char* text, uint64_t at_ms = 0);
  void SetScrollLock(bool on) { scroll_lock_ = on; }
  // The sysop's terminal hangs up at clock time at_ms: no key comes from then on.
  void GoneAt(uint64_t at_ms) { gone_at_ms_ = at_ms; }
  bool KeyPressed() override;
  uint16_t ReadKey() override;
  bool ScrollLock() override { return scroll_lock_; }
  bool Gone() override;
  size_t Pending() const { return keys_.size(); }

 private:
  struct Timed { uint64_t at_ms; uint16_t key; };
  const Clock& clock_;
  std::deque<Timed> keys_;
  bool scroll_lock_ = false;
  uint64_t gone_at_ms_ = UINT64_MAX;
};

// BIOS key codes used across the door: scan code high, character low. Extended keys have
// character 0; the grey cursor and editing keys may come with kGreyPrefix as their character.
namespace key {

constexpr uint8_t ScanOf(uint16_t code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t CharacterOf(uint16_t code) { return static_cast<uint8_t>(code); }
constexpr uint16_t Code(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08, kTab = 0x0F09;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t kInsert = 0x5200, kDelete = 0x5300;
constexpr uint16_t kCtrlUp = 0x8D00, kCtrlDown = 0x9100, kCtrlLeft = 0x7300, kCtrlRight = 0x7400;
constexpr uint8_t kGreyPrefix = 0xE0;
constexpr uint16_t F(int n) { return static_cast<uint16_t>((n <= 10 ? 0x3A + n : 0x85 + n - 11) << 8); }
constexpr uint16_t AltF(int n) { return static_cast<uint16_t>((0x67 + n) << 8); }
constexpr uint16_t ShiftF(int n) { return static_cast<uint16_t>((0x53 + n) << 8); }
constexpr uint16_t CtrlF(int n) { return static_cast<uint16_t>((0x5D + n) << 8); }

// Scan codes of the printable ASCII characters 0x20..0x7E on the US layout.
inline constexpr uint8_t kPrintableScan[95] = {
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

// Alt-A .. Alt-Z (either case), Alt-0 .. Alt-9; 0 for any other character.
constexpr uint16_t Alt(char letter) {
  const auto c = static_cast<unsigned char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  if (c >= 'A' && c <= 'Z') return Code(kPrintableScan[c - 0x20], 0);
  if (c >= '1' && c <= '9') return Code(static_cast<uint8_t>(0x78 + c - '1'), 0);
  if (c == '0') return Code(0x81, 0);
  return 0;
}

// A plain character with its usual scan code.
constexpr uint16_t Char(uint8_t ch) {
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

}  // namespace veluna
