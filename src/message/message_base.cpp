/*
 * Helpers for filling a message base: network addresses read from bytes and turned into text,
 * serials for message ids, and lines ended the way the bases expect.
 */
#include "message/message_base.h"

#include <cstdio>

#include "support/date_time.h"

namespace veluna {

NetAddress ReadNetAddress(ConstBytes eight_bytes) {
  return NetAddress{GetU16(eight_bytes, 0), GetU16(eight_bytes, 2), GetU16(eight_bytes, 4),
                    GetU16(eight_bytes, 6)};
}

void AddLine(MessageBase& base, std::string_view text) {
  base.AddText(text);
  base.AddChar('\r');
}

std::string NetAddressText(const NetAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::string MsgIdSerial(Door& d) {
  // The subtraction is unsigned, so the result always fits 8 digits and the closing zero:
  // 0x65000000 gives "35000000".
  uint32_t serial = static_cast<uint32_t>(UnixNow(d)) - 0x30000000u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", serial);
  return digits;
}

}  // namespace veluna
