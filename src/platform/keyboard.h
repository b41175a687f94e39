#pragma once
// The local keyboard as BIOS 16-bit key codes (scan code high, character low) and the shift state.
// A key from the caller's line is never a local key: only this interface gives local keys.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace veluna {

class Clock;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyPressed() = 0;   // a key is waiting
  virtual uint16_t ReadKey() = 0;  // the next key; 0 when none is waiting
  virtual bool ScrollLock() = 0;   // Scroll Lock shift state
  virtual int Descriptor() const { return -1; }  // for the real clock's poll(); -1: none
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
  bool KeyPressed() override;
  uint16_t ReadKey() override;
  bool ScrollLock() override { return scroll_lock_; }
  size_t Pending() const { return keys_.size(); }

 private:
  struct Timed { uint64_t at_ms; uint16_t key; };
  const Clock& clock_;
  std::deque<Timed> keys_;
  bool scroll_lock_ = false;
};

// BIOS key codes used across the door.
namespace key {
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08, kTab = 0x0F09;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t kInsert = 0x5200, kDelete = 0x5300;
constexpr uint16_t kCtrlUp = 0x8D00, kCtrlDown = 0x9100, kCtrlLeft = 0x7300, kCtrlRight = 0x7400;
constexpr uint16_t F(int n) { return static_cast<uint16_t>((n <= 10 ? 0x3A + n : 0x85 + n - 11) << 8); }
constexpr uint16_t AltF(int n) { return static_cast<uint16_t>((0x67 + n) << 8); }
constexpr uint16_t ShiftF(int n) { return static_cast<uint16_t>((0x53 + n) << 8); }
constexpr uint16_t CtrlF(int n) { return static_cast<uint16_t>((0x5D + n) << 8); }
uint16_t Alt(char letter);  // Alt-A .. Alt-Z, Alt-0 .. Alt-9
uint16_t Char(uint8_t ch);  // a plain character with its usual scan code
}  // namespace key

}  // namespace veluna
