// Headers, attention, cancel and goodbye sent to the caller.
#include "zmodem/zmodem_send.h"

#include <string>

#include "platform/signals.h"
#include "support/crc.h"
#include "zmodem/zmodem_frames.h"
#include "zmodem/zmodem_read.h"

namespace veluna {

namespace {

// Writes the receiver's half of the conversation to the line and flushes it. SendHexHeader takes
// P0 to P3 from z.transmit, so those bytes must be set first, as SayGoodbye does before its ZFIN.
// CancelTransfer and SayGoodbye also discard input, one through DrainInput and the other through
// PurgeInput, so that old bytes are not taken for an answer.
constexpr uint8_t kBreak = 0xDD, kPause = 0xDE;
constexpr int kAttentionPauseMs = 1000;
constexpr int kCancelCans = 8, kCancelBackspaces = 10, kCancelGapMs = 100;
constexpr int kSilenceMs = 1000, kMaxDrainMs = 10000, kDrainStepMs = 10;
constexpr int kGoodbyeAttempts = 4, kGoodbyeTenths = 20, kSecondOTenths = 10;

void AppendHex(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// Reads away what arrives until the line has been quiet for a second, at most ten seconds, and
// not once a signal has come that ends the door.
void DrainInput(ZmodemReceiver& z) {
  Clock& clock = *z.d.host.clock;
  Line& line = *z.d.host.line;
  const uint64_t start = clock.MonotonicMs();
  uint64_t last_input = start;
  for (uint64_t now = start; now - last_input < kSilenceMs && now - start < kMaxDrainMs && line.Carrier() && !EndSignalled();
       now = clock.MonotonicMs()) {
    // This reads over the receiver's own input buffer, so bytes still unread there are lost; that
    // is why both indexes go back to zero after the loop.
    if (line.ReceiveSome(z.input.data(), z.input.size()) > 0) {
      last_input = now;
    } else {
      clock.Idle(kDrainStepMs);
    }
  }
  z.input_pos = z.input_end = 0;
}

}  // namespace

void SendHexHeader(ZmodemReceiver& z, int type) {
  Line& line = *z.d.host.line;
  if (!line.Carrier()) {
    line.PurgeOutput();
    return;
  }
  const uint8_t bytes[5] = {static_cast<uint8_t>(type), z.transmit[0], z.transmit[1], z.transmit[2],
                            z.transmit[3]};
  uint16_t crc = Crc16Block(0, bytes, sizeof bytes);
  // Zmodem's CRC-16 runs two zero bytes through after the real ones. The sum covers the five raw
  // bytes, not their hex digits, and goes out high byte first.
  crc = Crc16Step(Crc16Step(crc, 0), 0);
  std::string header = {static_cast<char>(zm::kZpad), static_cast<char>(zm::kZpad),
                        static_cast<char>(zm::kZdle), static_cast<char>(zm::kZhex)};
  for (uint8_t byte : bytes) AppendHex(header, byte);
  AppendHex(header, static_cast<uint8_t>(crc >> 8));
  AppendHex(header, static_cast<uint8_t>(crc));
  header += "\r\n";
  // The XON restarts a sender halted by a stray XOFF; ZFIN and ZACK go without it.
  if (type != zm::kZfin && type != zm::kZack) header += static_cast<char>(zm::kXon);
  line.Send(header);
  line.Flush();
}

// A break is sent where the line has one (a serial line); elsewhere it is nothing.
void SendAttention(ZmodemReceiver& z) {
  Line& line = *z.d.host.line;
  for (char c : z.attention) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == kBreak) {
      // The bytes before the break must have left the buffer, or the break would overtake them.
      line.Flush();
      line.SendBreak();
    } else if (byte == kPause) {
      line.Flush();
      z.d.host.clock->Pause(kAttentionPauseMs);
    } else {
      line.Send(byte);
    }
  }
  line.Flush();
}

void CancelTransfer(ZmodemReceiver& z) {
  Line& line = *z.d.host.line;
  // Queued output is dropped first so that the CANs do not wait behind it.
  line.PurgeOutput();
  for (int i = 0; i < kCancelCans; ++i) {
    line.Send(zm::kCan);
    line.Flush();
    z.d.host.clock->Pause(kCancelGapMs);
  }
  line.Send(std::string(kCancelBackspaces, static_cast<char>(zm::kBackspace)));
  line.Flush();
  DrainInput(z);
}

void SayGoodbye(ZmodemReceiver& z) {
  SetTransmitPosition(z, z.header_position);
  PurgeInput(z);
  for (int attempt = 0; attempt < kGoodbyeAttempts; ++attempt) {
    SendHexHeader(z, zm::kZfin);
    int c = ReadByte(z, kGoodbyeTenths);
    if (c == 'O') {
      ReadByte(z, kSecondOTenths);
      PurgeInput(z);
      return;
    }
    // A negative result ends the goodbye at once; only a byte other than 'O' leads to another
    // ZFIN, four in all at most.
    if (c < 0) return;
    PurgeInput(z);
  }
}

}  // namespace veluna
