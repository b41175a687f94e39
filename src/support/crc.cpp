#include "support/crc.h"

#include <zlib.h>

#include <array>

#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxNameLength = 80;

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table[1] == 0x1021);

uint32_t NameCrc32(std::string_view name) {
  return Crc32Block(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

}  // namespace

uint16_t Crc16Step(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>(((crc << 8) & 0xFFFF) ^ kCrc16Table[crc >> 8] ^ byte);
}

uint16_t Crc16Block(uint16_t crc, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = Crc16Step(crc, bytes[i]);
  return crc;
}

uint32_t Crc32Step(uint32_t crc, uint8_t byte) { return Crc32Block(crc, &byte, 1); }

// zlib inverts at the start and the end; the steps here leave both to the caller. zlib gives 0
// for a missing buffer, so an empty one leaves the CRC as it is here.
uint32_t Crc32Block(uint32_t crc, const uint8_t* bytes, size_t size) {
  if (size == 0) return crc;
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, bytes, size));
}

char LowerChar(char ch) {
  uint8_t c = static_cast<uint8_t>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  switch (c) {
    case 128: return static_cast<char>(135);  // C cedilla
    case 142: return static_cast<char>(132);  // A diaeresis
    case 144: return static_cast<char>(130);  // E acute
    case 146: return static_cast<char>(145);  // AE
    case 153: return static_cast<char>(148);  // O diaeresis
    case 154: return static_cast<char>(129);  // U diaeresis
    case 165: return static_cast<char>(164);  // N tilde
    default: return ch;
  }
}

uint32_t UpperNameCrc32(std::string_view text) { return NameCrc32(UpperText(text)); }

uint32_t LowerNameCrc32(std::string_view text) {
  std::string lower(text.substr(0, kMaxNameLength));
  for (char& ch : lower) ch = LowerChar(ch);
  return NameCrc32(lower);
}

}  // namespace veluna
