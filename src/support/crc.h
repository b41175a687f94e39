#pragma once
// The CRCs of Zmodem and of the name indexes: CRC-16 through its table, CRC-32 through zlib.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veluna {

// CRC-16, polynomial 0x1021, most significant bit first, in the form Zmodem uses: the message
// bytes are followed by two zero bytes (or the received CRC bytes) to finish it.
uint16_t Crc16Step(uint16_t crc, uint8_t byte);
// The same steps over a whole buffer.
uint16_t Crc16Block(uint16_t crc, const uint8_t* bytes, size_t size);
// CRC-32, reflected polynomial 0xEDB88320 (IEEE). Start and final inversion are the caller's.
uint32_t Crc32Step(uint32_t crc, uint8_t byte);
// The same steps over a whole buffer.
uint32_t Crc32Block(uint32_t crc, const uint8_t* bytes, size_t size);

// A-Z and the seven CP437 capitals that have small letters; every other code is unchanged.
char LowerChar(char ch);

// CRC-32 from 0xFFFFFFFF, not inverted, over the first 80 characters upper-cased (UpperText)
// or lower-cased (LowerChar, the JAM name CRC).
uint32_t UpperNameCrc32(std::string_view text);
uint32_t LowerNameCrc32(std::string_view text);

}  // namespace veluna
