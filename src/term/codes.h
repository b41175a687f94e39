#pragma once
// Colour codes ("@X" + two hex digits), text macros (control-F, control-K), "@CLS@", "@Y" prompt
// files and the numbered prompts of the BBS's language file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// What must really be emitted for character c: the character, nothing while a code is collected,
// a macro's text; may also act (colour, clear, wait, file display, hang-up).
std::string ExpandChar(Door& d, uint8_t c);
// How many characters at the start of the text the expander passes unchanged, acting on none:
// they may go out as one run instead of one by one.
size_t PassingRun(const Door& d, std::string_view text);
void ResetExpander(Door& d);

// Prompt n of the caller's language file with its colour as "@X" code in front; empty when there
// is no such prompt or the file cannot be read.
std::string LanguageText(Door& d, uint16_t n);
// Prompt 117 when the bit is set, 118 when not, at most 10 characters.
std::string YesNoText(Door& d, uint8_t byte, int bit);
// 8 characters: "X" for each set bit, "-" for each clear one, bit 0 first.
std::string FlagText(uint8_t byte);

}  // namespace veluna
