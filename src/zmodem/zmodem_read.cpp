// Reading from the caller's line: bytes, escaped bytes, headers and data subpackets.
#include "zmodem/zmodem_read.h"

#include <algorithm>
#include <cstring>

#include "platform/signals.h"
#include "support/crc.h"
#include "zmodem/zmodem_frames.h"

namespace veluna {

namespace {

constexpr int kPollStepMs = 10;
// Inside a subpacket the sender is still writing: a short pause lets its data gather, so the
// line is read in large blocks and the receiver is not woken for every few bytes. It stays well
// below the time a fast sender needs to fill a socket's buffer, so the sender never waits.
constexpr int kGatherUs = 500;
constexpr int kKeyCheckMs = 50;
constexpr int kCancelCount = 5;
constexpr uint8_t kEscapeKey = 27;
constexpr uint32_t kCrc32Residue = 0xDEBB20E3;
constexpr int kNothing = -100;  // no byte read ahead

// Only Esc counts while a transfer runs; other local keys are read and dropped. A signal that
// ends the door ends the transfer as Esc does, and the door takes its end afterwards.
void CheckLocalKeys(ZmodemReceiver& z) {
  if (EndSignalled()) z.keyboard_abort = true;
  uint64_t now = z.d.host.clock->MonotonicMs();
  if (now < z.next_key_check_ms) return;
  z.next_key_check_ms = now + kKeyCheckMs;
  Keyboard& keys = *z.d.host.keyboard;
  while (keys.KeyPressed()) {
    if ((keys.ReadKey() & 0xFF) == kEscapeKey) z.keyboard_abort = true;
  }
}

// The input is empty: takes the next block from the line, waiting for it up to the time-out.
// Inside a subpacket every look at the line after the first comes after a gathering pause.
int WaitForByte(ZmodemReceiver& z, int tenths) {
  Clock& clock = *z.d.host.clock;
  Line& line = *z.d.host.line;
  const uint64_t start = clock.MonotonicMs(), limit = static_cast<uint64_t>(tenths) * 100;
  for (bool first = true;; first = false) {
    if (!first && z.in_subpacket) clock.PauseMicroseconds(kGatherUs);
    CheckLocalKeys(z);
    if (z.keyboard_abort) break;
    z.input_pos = 0;
    z.input_end = line.ReceiveSome(z.input.data(), z.input.size());
    if (z.input_end > 0) return z.input[z.input_pos++];
    if (!line.Carrier()) return zm::kNoCarrier;
    uint64_t waited = clock.MonotonicMs() - start;
    if (waited > limit) break;
    if (first && z.in_subpacket) continue;
    z.progress.Waiting();
    clock.Idle(static_cast<int>(std::min<uint64_t>(kPollStepMs, limit - waited + 1)));
  }
  return line.Carrier() ? zm::kTimeout : zm::kNoCarrier;
}

// The byte just read goes back, to be read again.
void Unread(ZmodemReceiver& z) { --z.input_pos; }

void CountError(ZmodemReceiver& z) { z.progress.ShowErrors(++z.errors); }

// After a ZDLE: a frame end, an escaped byte, or five CANs in a row (the ZDLE was the first).
int ReadAfterZdle(ZmodemReceiver& z) {
  int cans = 1, c;
  for (;;) {
    c = ReadByte(z, kDefaultTimeoutTenths);
    if (c < 0) return c;
    if (c == zm::kCan) {
      if (++cans == kCancelCount) return zm::kGotCan;
      continue;
    }
    if (z.byte_kind[c] != ByteKind::kDropped) break;
  }
  switch (c) {
    case 'h': case 'i': case 'j': case 'k': return zm::kGotFrameEnd + c;
    case zm::kZrub0: return 0x7F;
    case zm::kZrub1: return 0xFF;
    default: return (c & 0x60) == 0x40 ? c ^ 0x40 : zm::kError;
  }
}

// Lower-case hexadecimal only: upper case is no Zmodem hex header.
int LowerHexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int ReadHex(ZmodemReceiver& z) {
  int high = Read7(z);
  if (high < 0) return high;
  int low = Read7(z);
  if (low < 0) return low;
  if (LowerHexValue(high) < 0 || LowerHexValue(low) < 0) return zm::kError;
  return LowerHexValue(high) << 4 | LowerHexValue(low);
}

// Type, then P0..P3: the header's position and flags are kept, the type returned.
int TakeHeader(ZmodemReceiver& z, const uint8_t* bytes) {
  z.header_position = static_cast<uint32_t>(bytes[1] | bytes[2] << 8 | bytes[3] << 16) |
                      static_cast<uint32_t>(bytes[4]) << 24;
  z.header_flags = bytes[4];
  return bytes[0];
}

// The line end after a hex header: a CR and then an LF, nothing else.
void SkipLineEnd(ZmodemReceiver& z) {
  for (int expected : {'\r', '\n'}) {
    int c = ReadByte(z, kShortTimeoutTenths);
    if (c < 0) return;
    if ((c & 0x7F) != expected) {
      Unread(z);
      return;
    }
  }
}

int ReadHexHeader(ZmodemReceiver& z) {
  uint8_t bytes[7];
  for (uint8_t& byte : bytes) {
    int c = ReadHex(z);
    if (c < 0) return c;
    byte = static_cast<uint8_t>(c);
  }
  if (Crc16Block(0, bytes, sizeof bytes) != 0) {
    CountError(z);
    return zm::kError;
  }
  SkipLineEnd(z);
  return TakeHeader(z, bytes);
}

int ReadBinaryHeader(ZmodemReceiver& z, bool crc32) {
  uint8_t bytes[9];
  const size_t size = crc32 ? 9 : 7;
  for (size_t i = 0; i < size; ++i) {
    int c = ReadEscaped(z);
    if (c == zm::kGotCan) return zm::kZcan;
    if (c < 0) return c;
    if (c > 0xFF) return zm::kError;
    bytes[i] = static_cast<uint8_t>(c);
  }
  bool good = crc32 ? Crc32Block(0xFFFFFFFF, bytes, size) == kCrc32Residue : Crc16Block(0, bytes, size) == 0;
  if (!good) {
    CountError(z);
    return zm::kError;
  }
  return TakeHeader(z, bytes);
}

bool IsFrameIndicator(int c) { return c == zm::kZbin || c == zm::kZhex || c == zm::kZbin32; }

int ReadHeaderOfKind(ZmodemReceiver& z, int indicator) {
  z.frame_indicator = static_cast<uint8_t>(indicator);
  if (indicator == zm::kZhex) return ReadHexHeader(z);
  return ReadBinaryHeader(z, indicator == zm::kZbin32);
}

constexpr size_t kBlock = 16;
using Block = uint8_t __attribute__((vector_size(kBlock)));

// Whether none of 16 bytes needs a look of its own: a ZDLE, a flow control byte or, with
// ESCCTL, any control byte; the table of byte kinds says the same one byte at a time.
bool BlockIsPlain(const ZmodemReceiver& z, const uint8_t* bytes) {
  Block b;
  std::memcpy(&b, bytes, kBlock);
  const Block low = b & 0x7F;
  const Block special = z.escape_controls ? (b & 0x60) == 0 : (b == zm::kZdle) | (low == zm::kXon) | (low == zm::kXoff);
  uint64_t halves[2];
  std::memcpy(halves, &special, kBlock);
  return (halves[0] | halves[1]) == 0;
}

// Data bytes straight from the input, plain ones and escaped ones whose escape has arrived
// whole, up to the first byte that needs a look of its own (a frame end, a cancel, noise).
// Plain data goes 16 bytes at a time; a block with anything else in it goes byte by byte.
void TakeDataRun(ZmodemReceiver& z, size_t max) {
  const uint8_t* in = z.input.data();
  uint8_t* out = z.data.data();
  size_t pos = z.input_pos, count = z.data_count;
  const size_t end = z.input_end;
  for (size_t block_end = pos; count < max && pos < end;) {
    if (pos >= block_end && pos + kBlock <= end && count + kBlock <= max && BlockIsPlain(z, in + pos)) {
      std::memcpy(out + count, in + pos, kBlock);
      count += kBlock;
      pos += kBlock;
      block_end = pos;
      continue;
    }
    if (pos >= block_end) block_end = pos + kBlock;
    const uint8_t c = in[pos];
    const ByteKind kind = z.byte_kind[c];
    if (kind == ByteKind::kData) {
      out[count++] = c;
      ++pos;
      continue;
    }
    if (kind != ByteKind::kZdle || pos + 1 == end || (in[pos + 1] & 0x60) != 0x40) break;
    out[count++] = in[pos + 1] ^ 0x40;
    pos += 2;
  }
  z.data_count = count;
  z.input_pos = pos;
}

uint32_t CrcOver(bool crc32, const uint8_t* bytes, size_t size) {
  return crc32 ? Crc32Block(0xFFFFFFFF, bytes, size) : Crc16Block(0, bytes, size);
}

uint32_t CrcStep(bool crc32, uint32_t crc, uint8_t byte) {
  return crc32 ? Crc32Step(crc, byte) : Crc16Step(static_cast<uint16_t>(crc), byte);
}

int SubpacketBroken(ZmodemReceiver& z, int code) {
  if (code == zm::kGotCan) {
    z.progress.ShowStatus("Got CANCEL");
    return zm::kZcan;
  }
  if (code == zm::kNoCarrier) z.progress.ShowStatus("Lost carrier");
  if (code == zm::kError) CountError(z);  // a ZDLE before a byte no sender escapes
  return code;
}

int ReadSubpacket(ZmodemReceiver& z) {
  const bool crc32 = z.frame_indicator == zm::kZbin32;
  const size_t max = z.data.size();
  z.data_count = 0;
  uint32_t crc = 0;
  int frame_end = 0, crc_bytes_left = 0;
  for (;;) {
    if (crc_bytes_left == 0) TakeDataRun(z, max);
    int c = ReadEscaped(z);
    if (c >= 0 && c <= 0xFF) {
      if (crc_bytes_left == 0) {
        if (z.data_count == max) {
          z.progress.ShowStatus("Long packet");
          CountError(z);
          return zm::kError;
        }
        z.data[z.data_count++] = static_cast<uint8_t>(c);
        continue;
      }
      crc = CrcStep(crc32, crc, static_cast<uint8_t>(c));
      if (--crc_bytes_left > 0) continue;
      if (crc != (crc32 ? kCrc32Residue : 0)) {
        CountError(z);
        return zm::kError;
      }
      return frame_end;
    }
    if (zm::IsFrameEnd(c)) {
      // A frame end among the CRC bytes starts the CRC again after it, as the standard reads it.
      if (crc_bytes_left == 0) crc = CrcOver(crc32, z.data.data(), z.data_count);
      crc = CrcStep(crc32, crc, static_cast<uint8_t>(c - zm::kGotFrameEnd));
      crc_bytes_left = crc32 ? 4 : 2;
      frame_end = c;
      continue;
    }
    return SubpacketBroken(z, c);
  }
}

}  // namespace

int ReadByte(ZmodemReceiver& z, int tenths) {
  if (z.input_pos < z.input_end) return z.input[z.input_pos++];
  return WaitForByte(z, tenths);
}

int Read7(ZmodemReceiver& z) {
  for (;;) {
    int c = ReadByte(z, kDefaultTimeoutTenths);
    if (c < 0) return c;
    c &= 0x7F;
    if (c != zm::kXon && c != zm::kXoff) return c;
  }
}

// Flow control that arrives unescaped is the sender's, never data: a sender escapes it in data.
int ReadEscaped(ZmodemReceiver& z) {
  int c;
  do {
    c = ReadByte(z, kDefaultTimeoutTenths);
    if (c < 0) return c;
  } while (z.byte_kind[c] == ByteKind::kDropped);
  return z.byte_kind[c] == ByteKind::kZdle ? ReadAfterZdle(z) : c;
}

void PurgeInput(ZmodemReceiver& z) {
  z.input_pos = z.input_end = 0;
  z.d.host.line->PurgeInput();
}

int ReadHeader(ZmodemReceiver& z) {
  uint32_t garbage = 0;
  int cancels_left = kCancelCount;
  int c = kNothing;
  for (;;) {
    if (z.keyboard_abort) {
      z.progress.ShowStatus("Aborted from keyboard");
      return zm::kZcan;
    }
    if (c == kNothing) {
      c = Read7(z);
      if (c < 0) return c;
    }
    if (c == zm::kCan) {
      if (--cancels_left == 0) return zm::kZcan;
      int next = ReadByte(z, kShortTimeoutTenths);
      if (next == zm::kNoCarrier) return next;
      if (next == zm::kZcrcw) return zm::kError;
      if (next == zm::kTimeout || next == zm::kCan) {
        if (next == zm::kCan && --cancels_left == 0) return zm::kZcan;
        c = kNothing;
        continue;
      }
      // Anything else goes on as after a padding byte: only a ZPAD may start a header. An
      // escaped byte in data a sender still has in flight is ZDLE and a letter, no header.
      c = next & 0x7F;
      if (c == zm::kZpad) continue;
    } else if (c == zm::kZpad) {
      cancels_left = kCancelCount;
      do c = Read7(z); while (c == zm::kZpad);
      if (c < 0) return c;
      if (c == zm::kZdle) {
        c = Read7(z);
        if (c < 0) return c;
        if (c == zm::kCan) continue;  // looked at as a CAN of a cancel
        if (IsFrameIndicator(c)) return ReadHeaderOfKind(z, c);
      }
    }
    // c is garbage.
    if (c != zm::kCan) cancels_left = kCancelCount;
    if (++garbage > z.garbage_limit) {
      CountError(z);
      z.progress.ShowStatus("Header error");
      return zm::kError;
    }
    c = kNothing;
  }
}

int ReadData(ZmodemReceiver& z) {
  z.in_subpacket = true;
  int code = ReadSubpacket(z);
  z.in_subpacket = false;
  return code;
}

}  // namespace veluna
