// A script of sends, reads and mode switches on one line layer, with both directions checked.
#include "rig/line_script.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace veluna {

namespace {

// The value sits in the top three bits of a step byte, so these eight kinds fill the range
// exactly. Their order is the script format: 0x23 is kind 1 with count 3, so the door sends four
// bytes.
enum Step : uint8_t {
  kCallerSends, kDoorSends, kReadOnce, kReadAll, kSwitchMode, kReadBytes, kCallerSendsMore, kDoorSendsMore
};
constexpr uint8_t kCountMask = 0x1F;
constexpr size_t kMoreBytes = 32;
constexpr char kIac = '\xFF';
constexpr uint8_t kWill = 0xFB, kDont = 0xFE;
constexpr std::string_view kStartCompression = "\xFF\xFA\x56";  // IAC SB COMPRESS2

std::string Hex(std::string_view bytes) {
  std::string hex;
  // Just the first 96 bytes are shown, so a difference further on is visible only in the sizes
  // Differs prints. The cast below keeps a negative char from printing as more than two digits.
  for (char c : bytes.substr(0, 96)) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x ", static_cast<uint8_t>(c));
    hex += two;
  }
  return hex;
}

[[noreturn]] void Differs(const char* what, std::string_view got, std::string_view wanted) {
  std::fprintf(stderr, "line layer: %s differ\n  got    %zu: %s\n  wanted %zu: %s\n", what, got.size(),
               Hex(got).c_str(), wanted.size(), Hex(wanted).c_str());
  std::abort();
}

// What the layer asked of the line below, in order: the raw caller bytes it took and its
// switches of mode. The same events replayed on a second layer give the reference reading.
struct BelowEvent {
  // `binary` has meaning only for a switch, `bytes` only for a read.
  bool is_switch;
  bool binary;
  std::string bytes;
};

class RecordingLoopback : public LoopbackLine {
 public:
  using LoopbackLine::LoopbackLine;
  size_t ReceiveSome(uint8_t* out, size_t max) override {
    size_t n = LoopbackLine::ReceiveSome(out, max);
    // Empty reads are left out, since they give the replay nothing to feed.
    if (n > 0) events.push_back({false, false, std::string(reinterpret_cast<const char*>(out), n)});
    return n;
  }
  void SetBinary(bool on) override {
    LoopbackLine::SetBinary(on);
    events.push_back({true, on, {}});
  }
  std::vector<BelowEvent> events;
};

// Stops at the first read that returns 0, so `piece` has to be at least 1.
void ReadInto(Line& line, size_t piece, std::string& read) {
  std::vector<uint8_t> buffer(piece);
  for (size_t n; (n = line.ReceiveSome(buffer.data(), piece)) > 0;) read.append(reinterpret_cast<char*>(buffer.data()), n);
}

// The same layer given every raw byte on its own read, switched where the first one was.
std::string ReferenceReading(LineLayerMaker make_layer, const std::vector<BelowEvent>& events) {
  SimulatedClock clock;
  auto loopback = std::make_unique<LoopbackLine>(clock);
  // Ownership moves into the layer, so this pointer is good only while `top` lives.
  LoopbackLine* bottom = loopback.get();
  std::unique_ptr<Line> top = make_layer(std::move(loopback));
  top->Open();
  std::string read;
  for (const BelowEvent& event : events) {
    if (event.is_switch) {
      top->SetBinary(event.binary);
      continue;
    }
    for (char byte : event.bytes) {
      // Each byte is due at once and drained before the next is scripted, so the layer cannot see
      // two together. A byte that completes nothing simply yields an empty read.
      bottom->Script(std::string_view(&byte, 1), clock.MonotonicMs());
      ReadInto(*top, 1, read);
    }
  }
  return read;
}

size_t Carried(uint8_t step) {
  uint8_t kind = step >> 5;
  size_t count = step & kCountMask;
  if (kind == kCallerSends || kind == kDoorSends) return count + 1;
  if (kind == kCallerSendsMore || kind == kDoorSendsMore) return kMoreBytes + count;
  return 0;
}

// Calls visit(step, carried bytes) for every step of the script.
template <typename Visit>
void ForEachStep(std::string_view script, Visit visit) {
  for (size_t at = 0; at < script.size();) {
    auto step = static_cast<uint8_t>(script[at++]);
    // substr cuts the piece to what is left, so the last step may carry fewer bytes than its count
    // asks for, and `at` cannot pass the end.
    std::string_view carried = script.substr(at, Carried(step));
    at += carried.size();
    visit(step, carried);
  }
}

// `read_` grows over the whole run, while `sent_` holds only the door's bytes since the last mode
// switch.
class Run {
 public:
  Run(LineLayerMaker make_layer, CallerEnd caller_end) : caller_end_(caller_end) {
    auto loopback = std::make_unique<RecordingLoopback>(clock_);
    bottom_ = loopback.get();
    top_ = make_layer(std::move(loopback));
    top_->Open();
    // The reference layer goes through its own Open, so events from this one would be replayed
    // twice.
    bottom_->events.clear();
  }

  void Perform(uint8_t step, std::string_view carried) {
    size_t n = (step & kCountMask) + 1u;
    switch (step >> 5) {
      case kCallerSends:
      case kCallerSendsMore:
        bottom_->Script(carried, clock_.MonotonicMs());
        break;
      case kDoorSends:
      case kDoorSendsMore:
        top_->Send(carried);
        sent_ += carried;
        break;
      case kReadOnce: {
        std::vector<uint8_t> buffer(n);
        read_.append(reinterpret_cast<char*>(buffer.data()), top_->ReceiveSome(buffer.data(), n));
        break;
      }
      case kReadAll:
        ReadInto(*top_, n, read_);
        break;
      case kSwitchMode:
        // Must come before the switch: the check flushes and decodes with the mode still in force,
        // which is the one these bytes were sent in.
        CheckDoorBytes();
        top_->SetBinary(!top_->Binary());
        break;
      default:
        for (size_t i = 0; i < n && top_->DataReady(); ++i) read_ += static_cast<char>(top_->Receive());
        break;
    }
  }

  void Finish(LineLayerMaker make_layer) {
    CheckDoorBytes();
    // This drain has to precede the replay, because the raw bytes it pulls are added to the events
    // too.
    ReadInto(*top_, kMoreBytes, read_);
    std::string wanted = ReferenceReading(make_layer, bottom_->events);
    if (read_ != wanted) Differs("caller bytes read", read_, wanted);
  }

 private:
  // What reached the caller since the last switch is the door's bytes of that mode.
  void CheckDoorBytes() {
    // Bytes still held in the layer would otherwise be missing from Sent().
    top_->Flush();
    std::string door_bytes = caller_end_(bottom_->Sent(), top_->Binary());
    if (door_bytes != sent_) Differs("door bytes sent", door_bytes, sent_);
    bottom_->ClearSent();
    sent_.clear();
  }

  CallerEnd caller_end_;
  SimulatedClock clock_;
  RecordingLoopback* bottom_ = nullptr;
  std::unique_ptr<Line> top_;
  std::string sent_, read_;
};

}  // namespace

std::string TelnetCallerEnd(std::string_view line_bytes, bool /*binary*/) {
  std::string door_bytes;
  for (size_t i = 0; i < line_bytes.size(); ++i) {
    if (line_bytes[i] != kIac) {
      door_bytes += line_bytes[i];
    } else if (i + 1 < line_bytes.size() && line_bytes[i + 1] == kIac) {
      door_bytes += kIac;
      ++i;
    } else if (i + 1 < line_bytes.size()) {
      auto command = static_cast<uint8_t>(line_bytes[i + 1]);
      // With the loop's own step, FF FB 01 skips three bytes and FF F1 two. An FF at the very end
      // matches no branch and is dropped.
      i += command >= kWill && command <= kDont ? 2 : 1;  // a negotiation carries its option
    }
  }
  return door_bytes;
}

bool CallerStartsCompression(std::string_view script) {
  // The caller's bytes are joined first, so a sequence split over two sends, FF FA and then 56, is
  // still found.
  std::string caller;
  ForEachStep(script, [&caller](uint8_t step, std::string_view carried) {
    if (step >> 5 == kCallerSends || step >> 5 == kCallerSendsMore) caller += carried;
  });
  return caller.find(kStartCompression) != std::string::npos;
}

void RunLineScript(LineLayerMaker make_layer, CallerEnd caller_end, std::string_view script) {
  Run run(make_layer, caller_end);
  ForEachStep(script, [&run](uint8_t step, std::string_view carried) { run.Perform(step, carried); });
  run.Finish(make_layer);
}

}  // namespace veluna
