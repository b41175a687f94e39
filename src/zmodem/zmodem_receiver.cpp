// The state of one receiving call.
#include "zmodem/zmodem_receiver.h"

#include <algorithm>

#include "zmodem/zmodem_frames.h"

namespace veluna {

namespace {

constexpr size_t kInputBlock = 64 * 1024;
// After a position request a sender still delivers what it had in flight, a hundred kilobytes
// and more: that is discarded as garbage before the next header, and must not end the transfer.
constexpr uint32_t kMinGarbageLimit = 8 * 1024 * 1024;

bool IsFlowControl(unsigned byte) { return (byte & 0x7F) == zm::kXon || (byte & 0x7F) == zm::kXoff; }

}  // namespace

ZmodemReceiver::ZmodemReceiver(Door& door, TransferProgress& shown, std::string target)
    : d(door), progress(shown), directory(std::move(target)), input(kInputBlock), data(kZmodemBufferSize) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  line_speed = d.session.connect_speed;
  garbage_limit = std::max(kMinGarbageLimit, 2 * line_speed);
  header_to_send = zm::kZrinit;
  // A caller whose line does not carry every byte as data sends control bytes escaped.
  SetEscapeControls(*this, d.host.line && !d.host.line->CallerSendsBinary());
}

void SetEscapeControls(ZmodemReceiver& z, bool on) {
  z.escape_controls = on;
  for (unsigned byte = 0; byte < 256; ++byte) {
    bool dropped = IsFlowControl(byte) || (on && (byte & 0x60) == 0);
    z.byte_kind[byte] = byte == zm::kZdle ? ByteKind::kZdle : dropped ? ByteKind::kDropped : ByteKind::kData;
  }
}

void SetTransmitPosition(ZmodemReceiver& z, uint32_t position) {
  for (int i = 0; i < 4; ++i) z.transmit[i] = static_cast<uint8_t>(position >> (8 * i));
}

void SetTransmitFlags(ZmodemReceiver& z, uint8_t zf0) { z.transmit = {0, 0, 0, zf0}; }

}  // namespace veluna
