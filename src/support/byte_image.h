#pragma once
// Fields inside the byte images of BBS records: little-endian integers and length-prefixed texts.
// Every record keeps its exact bytes; these helpers read and write single fields in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veluna {

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

inline uint8_t GetU8(ConstBytes b, size_t off) { return b[off]; }
inline void SetU8(Bytes b, size_t off, uint8_t v) { b[off] = v; }

inline uint16_t GetU16(ConstBytes b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
inline void SetU16(Bytes b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline uint32_t GetU32(ConstBytes b, size_t off) {
  return static_cast<uint32_t>(GetU16(b, off)) | (static_cast<uint32_t>(GetU16(b, off + 2)) << 16);
}
inline void SetU32(Bytes b, size_t off, uint32_t v) {
  SetU16(b, off, static_cast<uint16_t>(v));
  SetU16(b, off + 2, static_cast<uint16_t>(v >> 16));
}

// A text field of `max` characters occupies max + 1 bytes: the length, then the characters.
// A stored length above max is read as max.
inline std::string GetText(ConstBytes b, size_t off, size_t max) {
  size_t len = std::min<size_t>(b[off], max);
  return std::string(reinterpret_cast<const char*>(b.data() + off + 1), len);
}
// Writes the text cut to max; bytes of the field after the text are left as they were.
inline void SetText(Bytes b, size_t off, size_t max, std::string_view text) {
  size_t len = std::min(text.size(), max);
  b[off] = static_cast<uint8_t>(len);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), len, b.data() + off + 1);
}

inline bool GetBit(ConstBytes b, size_t off, int bit) { return (b[off] >> bit) & 1; }
inline void SetBit(Bytes b, size_t off, int bit, bool on) {
  b[off] = static_cast<uint8_t>(on ? (b[off] | (1u << bit)) : (b[off] & ~(1u << bit)));
}

}  // namespace veluna
