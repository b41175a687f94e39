#pragma once
// The line layer targets' rig: a layer of the caller's line over a loopback line, driven by a
// script from the fuzz input. The caller sends, the door sends, the door reads in pieces of any
// size, and binary mode goes on and off. Every run checks both directions and aborts on a
// difference:
// - door bytes out: what reached the caller in one mode, made back into the door's bytes as the
//   caller's end does, is what the door sent in that mode;
// - caller bytes in: what the door read is what the same layer makes of the same bytes, in the
//   same modes, when it takes them one byte at a time: a read that splits a command, a
//   character or an end of line changes nothing.
#include <string>
#include <string_view>

#include "rig/fuzz_door.h"

namespace veluna {

// The caller's end of a layer: the door's bytes again from what the layer sent in one mode.
using CallerEnd = std::string (*)(std::string_view line_bytes, bool binary);

// The caller's end of the telnet layer: 0xFF undoubled, the layer's negotiation left out.
std::string TelnetCallerEnd(std::string_view line_bytes, bool binary);

// Whether the script's caller starts compressing its input (IAC SB COMPRESS2), an option the
// door never agrees to. libtelnet inflates the input after it all the same, and drops the rest of
// a read where the compressed stream breaks: what the door reads then depends on how the reads
// split it, so a target that checks that leaves such scripts out.
bool CallerStartsCompression(std::string_view script);

// The script is a sequence of steps, each one byte (the step in bits 5 to 7, a count n in bits
// 0 to 4) and the bytes it carries:
//   0  the caller sends the next n + 1 bytes     1  the door sends the next n + 1 bytes
//   2  the door reads once, up to n + 1 bytes     3  the door reads all there is, n + 1 at a time
//   4  binary mode goes on or off                 5  the door reads n + 1 bytes one at a time
//   6  the caller sends the next 32 + n bytes     7  the door sends the next 32 + n bytes
// At the end the door reads what is left.
void RunLineScript(LineLayerMaker make_layer, CallerEnd caller_end, std::string_view script);

}  // namespace veluna
