#pragma once
// Reading from the caller's line: bytes with time-outs, escaped bytes, headers of the three
// kinds, and data subpackets. Input is taken from the line in blocks.
#include <cstddef>
#include <cstdint>

#include "zmodem/zmodem_receiver.h"

namespace veluna {

// A byte, or kTimeout / kNoCarrier after `tenths` tenths of a second (a local Esc ends the wait
// at once and sets the keyboard-abort flag).
int ReadByte(ZmodemReceiver& z, int tenths);
// A byte in 7 bits, flow control skipped.
int Read7(ZmodemReceiver& z);
// A data byte, 256 + the letter of a frame end, kGotCan, or a negative code.
int ReadEscaped(ZmodemReceiver& z);
// Everything that has arrived is thrown away.
void PurgeInput(ZmodemReceiver& z);

// The next header's type (its position and flags in z), or a negative code, or ZCAN.
int ReadHeader(ZmodemReceiver& z);
// A data subpacket into z.data (z.data_count bytes): the frame end code, or ZCAN, or a negative
// code. The data CRC is 32-bit after a "C" header, else 16-bit.
int ReadData(ZmodemReceiver& z);

}  // namespace veluna
