#pragma once
// Code page 437 to Unicode, for terminals and logs that speak UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace veluna
