// The keyboards without keys (headless ones still read the machine\'s Scroll Lock) and the
// scripted keyboard of the tests.
#include "platform/keyboard.h"

#include <iterator>

#include "platform/clock.h"

namespace veluna {

namespace {
class NullKeyboard : public Keyboard {
 public:
  bool KeyPressed() override { return false; }
  uint16_t ReadKey() override { return 0; }
  bool ScrollLock() override { return false; }
  bool Gone() override { return true; }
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
  return !Gone() && !keys_.empty() && keys_.front().at_ms <= clock_.MonotonicMs();
}

bool ScriptedKeyboard::Gone() { return clock_.MonotonicMs() >= gone_at_ms_; }

uint16_t ScriptedKeyboard::ReadKey() {
  if (!KeyPressed()) return 0;
  uint16_t key = keys_.front().key;
  keys_.pop_front();
  return key;
}

}  // namespace veluna
