#pragma once
// Code page 437 to Unicode, for terminals and logs that speak UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

// The glyph the PC showed for a byte, the control codes' pictures included (0x01 is a smiling face).
char32_t Cp437ToUnicode(uint8_t byte);
// Text for a UTF-8 terminal or log: control codes (below 0x20, 0x7F) pass unchanged.
std::string Cp437ToUtf8(std::string_view bytes);
// Text as the PC showed it on screen: every byte its glyph, the control codes' pictures too.
std::string Cp437GlyphsToUtf8(std::string_view bytes);
// The CP437 byte of a typed code point, or -1 when code page 437 has no printable byte for it (the
// pictures of the control codes included).
int UnicodeToCp437(char32_t code_point);

// UTF-8 bytes in, CP437 bytes out, one byte at a time (a character may span reads).
// A character code page 437 cannot show becomes '?'.
class Utf8Decoder {
 public:
  void Feed(uint8_t byte, std::string& out);

 private:
  char32_t code_point_ = 0;
  int needed_ = 0;
};

}  // namespace veluna
