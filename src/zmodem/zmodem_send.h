#pragma once
// What the receiver sends: hex headers, the sender's attention string, the cancel sequence and
// the goodbye. Everything leaves at once, so no header waits behind the line's buffer.
#include "zmodem/zmodem_receiver.h"

namespace veluna {

// A hex header of this type with the transmit bytes as P0..P3.
void SendHexHeader(ZmodemReceiver& z, int type);
// The sender's attention string, which interrupts its stream before a new position request.
void SendAttention(ZmodemReceiver& z);
// Eight CANs and ten backspaces; then what the sender still had in flight is read away, so it
// never reaches the door as keys.
void CancelTransfer(ZmodemReceiver& z);
// Answers the sender's ZFIN with one and takes its closing "OO".
void SayGoodbye(ZmodemReceiver& z);

}  // namespace veluna
