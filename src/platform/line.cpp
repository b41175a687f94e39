// What every line does the same way, and the layers' common half: input made by the layer waits
// in the layer until it is read, and goes with the carrier.
#include <algorithm>
#include <cstring>

#include "platform/line.h"
#include "platform/line_stack.h"

namespace veluna {

namespace {
constexpr size_t kChunk = 4096;  // what a layer takes from below at a time
}  // namespace

void Line::Send(std::string_view bytes) {
  for (char c : bytes) Send(static_cast<uint8_t>(c));
}

size_t Line::ReceiveSome(uint8_t* out, size_t max) {
  size_t n = 0;
  while (n < max && DataReady()) out[n++] = Receive();
  return n;
}

// Raw input may make nothing of its own (a telnet command, half a character): take more until
// the layer has something or the line below has nothing.
bool LineLayer::DataReady() {
  uint8_t raw[kChunk];
  while (read_pos_ == input_.size()) {
    size_t n = below_->ReceiveSome(raw, sizeof raw);
    if (n == 0) break;
    input_.clear(), read_pos_ = 0;
    Decode(raw, n, input_);
  }
  return read_pos_ < input_.size();
}

uint8_t LineLayer::Receive() {
  if (!DataReady()) return 0;
  return static_cast<uint8_t>(input_[read_pos_++]);
}

size_t LineLayer::ReceiveSome(uint8_t* out, size_t max) {
  if (!DataReady()) return 0;
  size_t n = std::min(max, input_.size() - read_pos_);
  std::memcpy(out, input_.data() + read_pos_, n);
  read_pos_ += n;
  return n;
}

void LineLayer::SetBinary(bool on) {
  Line::SetBinary(on);
  below_->SetBinary(on);
}

bool LineLayer::Carrier() {
  bool carrier = below_->Carrier();
  if (!carrier) DropInput();
  return carrier;
}

void LineLayer::PurgeInput() {
  DropInput();
  below_->PurgeInput();
}

void LineLayer::DropInput() {
  input_.clear();
  read_pos_ = 0;
}

}  // namespace veluna
