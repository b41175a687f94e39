#pragma once
// Draws what the caller's terminal draws: ANSI and AVATAR sequences carried out on the local
// screen, keeping the colour cache in step with the colours they set.
#include <cstdint>
#include <string_view>

namespace veluna {

struct Door;

void RenderLocal(Door& d, std::string_view text);
void RenderChar(Door& d, uint8_t c);
void ResetInterpreter(Door& d);
bool InSequence(const Door& d);

}  // namespace veluna
