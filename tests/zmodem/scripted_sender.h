#pragma once
// The bytes a Zmodem sender puts on the line, built by hand so a test can also send what no good
// sender would: upper-case hex, wrong CRCs, long subpackets, cancels inside data. And the
// headers the receiver sent, read back from the line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/crc.h"
#include "zmodem/zmodem_frames.h"

namespace veluna::zmodem_test {

inline std::string HexByte(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

inline std::array<uint8_t, 4> Position(uint32_t position) {
  return {static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position >> 16),
          static_cast<uint8_t>(position >> 24)};
}

// A hex header, with the CR, LF and XON a sender puts after it.
inline std::string HexHeader(int type, std::array<uint8_t, 4> p) {
  const uint8_t bytes[5] = {static_cast<uint8_t>(type), p[0], p[1], p[2], p[3]};
  uint16_t crc = Crc16Step(Crc16Step(Crc16Block(0, bytes, 5), 0), 0);
  std::string out = "**\x18" "B";
  for (uint8_t b : bytes) out += HexByte(b);
  out += HexByte(static_cast<uint8_t>(crc >> 8)) + HexByte(static_cast<uint8_t>(crc));
  return out + "\r\x8a\x11";
}
inline std::string HexHeader(int type, uint32_t position = 0) { return HexHeader(type, Position(position)); }

// What a sender escapes: ZDLE, the flow control bytes and DLE, with and without bit 7; with
// `all_controls` every control character.
inline std::string Escaped(std::string_view bytes, bool all_controls = false) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    uint8_t low = b & 0x7F;
    if (low == 0x18 || low == 0x10 || low == 0x11 || low == 0x13 || (all_controls && (b & 0x60) == 0)) {
      out += '\x18';
      out += static_cast<char>(b ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

inline std::string Crc(std::string_view bytes, bool crc32) {
  auto data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (crc32) {
    uint32_t crc = ~Crc32Block(0xFFFFFFFF, data, bytes.size());
    return {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
            static_cast<char>(crc >> 24)};
  }
  uint16_t crc = Crc16Step(Crc16Step(Crc16Block(0, data, bytes.size()), 0), 0);
  return {static_cast<char>(crc >> 8), static_cast<char>(crc)};
}

// A binary header: "A" with a 16-bit CRC, "C" with a 32-bit one.
inline std::string BinaryHeader(int type, uint32_t position, bool crc32 = true, bool all_controls = false) {
  std::array<uint8_t, 4> p = Position(position);
  std::string bytes = {static_cast<char>(type), static_cast<char>(p[0]), static_cast<char>(p[1]),
                       static_cast<char>(p[2]), static_cast<char>(p[3])};
  return std::string("*\x18") + (crc32 ? "C" : "A") + Escaped(bytes + Crc(bytes, crc32), all_controls);
}

// A data subpacket with its frame end ("h" to "k") and CRC; `bad_crc` spoils the CRC.
inline std::string Subpacket(std::string_view data, char frame_end, bool crc32 = true, bool bad_crc = false,
                             bool all_controls = false) {
  std::string crc = Crc(std::string(data) + frame_end, crc32);
  if (bad_crc) crc[0] = static_cast<char>(crc[0] ^ 1);
  return Escaped(data, all_controls) + "\x18" + frame_end + Escaped(crc, all_controls);
}

// ZFILE with its information in a ZCRCW subpacket.
inline std::string FileOffer(std::string_view information, bool crc32 = true, bool all_controls = false) {
  return BinaryHeader(zm::kZfile, 0, crc32, all_controls) + Subpacket(information, 'k', crc32, false, all_controls);
}

inline std::string FileInformation(std::string_view name, uint64_t length, uint64_t modified_octal_value) {
  char octal[32];
  std::snprintf(octal, sizeof octal, "%llo", static_cast<unsigned long long>(modified_octal_value));
  return std::string(name) + '\0' + std::to_string(length) + " " + octal + " 100644" + '\0';
}

struct SentHeader {
  int type;
  std::array<uint8_t, 4> p;
  uint32_t position() const { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
  bool operator==(const SentHeader&) const = default;
};

inline int HexDigitValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The hex headers in what the receiver sent, in order.
inline std::vector<SentHeader> HeadersIn(const std::string& sent) {
  std::vector<SentHeader> headers;
  for (size_t at = sent.find("**\x18" "B"); at != std::string::npos && at + 14 + 4 <= sent.size();
       at = sent.find("**\x18" "B", at + 1)) {
    uint8_t bytes[5];
    for (int i = 0; i < 5; ++i) {
      bytes[i] = static_cast<uint8_t>(HexDigitValue(sent[at + 4 + 2 * i]) << 4 | HexDigitValue(sent[at + 5 + 2 * i]));
    }
    headers.push_back({bytes[0], {bytes[1], bytes[2], bytes[3], bytes[4]}});
  }
  return headers;
}

inline std::vector<int> TypesIn(const std::string& sent) {
  std::vector<int> types;
  for (const SentHeader& h : HeadersIn(sent)) types.push_back(h.type);
  return types;
}

}  // namespace veluna::zmodem_test
