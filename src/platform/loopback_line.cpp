// The tests' caller line: scripted caller bytes at virtual times, every byte sent captured.
#include <algorithm>
#include <iterator>

#include "platform/clock.h"
#include "platform/line.h"

namespace veluna {

namespace {
// As large as a real line's buffer, so a test sees output in the same pieces.
constexpr size_t kOutputBuffer = 4096;
}  // namespace

void LoopbackLine::Script(std::string_view bytes, uint64_t at_ms) {
  auto it = input_.end();
  while (it != input_.begin() && std::prev(it)->at_ms > at_ms) --it;
  for (char c : bytes) {
    it = std::next(input_.insert(it, Timed{at_ms, static_cast<uint8_t>(c)}));
  }
}

void LoopbackLine::AwaitCallerUntil(uint64_t at_ms, std::string where) {
  caller_at_ms_ = at_ms;
  awaited_at_ = std::move(where);
}

bool LoopbackLine::Open() {
  if (openable_ && clock_.MonotonicMs() >= caller_at_ms_) open_ = true;
  return open_;
}

std::string LoopbackLine::AwaitedAt() const {
  return !open_ && clock_.MonotonicMs() < caller_at_ms_ ? awaited_at_ : "";
}

void LoopbackLine::SetLine(uint32_t speed, uint8_t params) {
  speed_ = speed;
  params_ = params;
  ++set_line_calls_;
}

void LoopbackLine::Send(uint8_t byte) { Send(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }

void LoopbackLine::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t taken = std::min(bytes.size(), kOutputBuffer - pending_.size());
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (pending_.size() >= kOutputBuffer) Flush();
  }
}

// What leaves after the caller is gone reaches nobody, so it is not captured.
void LoopbackLine::Flush() {
  if (Carrier()) sent_ += pending_;
  pending_.clear();
}

bool LoopbackLine::DataReady() {
  return Carrier() && !input_.empty() && input_.front().at_ms <= clock_.MonotonicMs();
}

uint8_t LoopbackLine::Receive() {
  if (!DataReady()) return 0;
  uint8_t byte = input_.front().byte;
  input_.pop_front();
  return byte;
}

bool LoopbackLine::Carrier() { return !hung_up_ && clock_.MonotonicMs() < carrier_drop_ms_; }

// Lowering DTR hangs up as a modem does: what was sent goes out first, then the caller is gone
// for good (raising DTR again does not call back).
void LoopbackLine::SetDtr(bool raised) {
  if (!raised && dtr_) {
    Flush();
    hung_up_ = true;
    input_.clear();
  }
  dtr_ = raised;
}

// Only bytes that have arrived are thrown away; later script bytes still come.
void LoopbackLine::PurgeInput() {
  while (!input_.empty() && input_.front().at_ms <= clock_.MonotonicMs()) input_.pop_front();
  ++purges_;
}

void LoopbackLine::PurgeOutput() {
  pending_.clear();
  ++purges_;
}

}  // namespace veluna
