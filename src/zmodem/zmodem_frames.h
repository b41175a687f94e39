#pragma once
// The Zmodem protocol's frame types, framing bytes and the codes the receiver's reads give back.
#include <cstdint>

namespace veluna::zm {

// Frame types, as the header's first byte carries them.
constexpr int kZrqinit = 0, kZrinit = 1, kZsinit = 2, kZack = 3, kZfile = 4, kZskip = 5, kZnak = 6,
              kZabort = 7, kZfin = 8, kZrpos = 9, kZdata = 10, kZeof = 11, kZferr = 12, kZcrc = 13,
              kZchallenge = 14, kZcompl = 15, kZcan = 16, kZfreecnt = 17, kZcommand = 18,
              kZstderr = 19;

// What a read gives besides a byte (0..255) or a frame type.
constexpr int kError = -1, kTimeout = -2, kNoCarrier = -3;
// A ZDLE-escaped frame end is 256 + its letter; five CANs in a row are a cancel.
constexpr int kGotFrameEnd = 256;
constexpr int kGotCrcE = kGotFrameEnd + 'h', kGotCrcG = kGotFrameEnd + 'i', kGotCrcQ = kGotFrameEnd + 'j',
              kGotCrcW = kGotFrameEnd + 'k';
constexpr int kGotCan = 272;

constexpr uint8_t kZpad = '*', kZdle = 24, kCan = 24, kZbin = 'A', kZhex = 'B', kZbin32 = 'C';
constexpr uint8_t kZcrcw = 'k', kZrub0 = 'l', kZrub1 = 'm';
constexpr uint8_t kXon = 0x11, kXoff = 0x13, kBackspace = 8;

// ZRINIT capabilities: full duplex, receives during disk I/O, can take a break, 32-bit CRCs;
// ESCCTL asks the sender to escape every control character.
constexpr uint8_t kCanFdx = 0x01, kCanOvio = 0x02, kCanBrk = 0x04, kCanFc32 = 0x20, kEscCtl = 0x40;
constexpr uint8_t kReceiverFlags = kCanFdx | kCanOvio | kCanBrk | kCanFc32;
// ZSINIT: the sender will escape control characters.
constexpr uint8_t kSenderEscCtl = 0x40;

inline bool IsFrameEnd(int code) { return code >= kGotCrcE && code <= kGotCrcW; }

}  // namespace veluna::zm
