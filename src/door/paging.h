#pragma once
// The page: the tune on the speaker and the progress bar on both screens while the sysop may
// answer with "C" on the local keyboard.
#include <cstdint>
#include <string_view>

namespace veluna {

struct Door;

// Pages for `seconds` (and half a second more) with the tune file `tune` (the built-in tune when
// it does not exist). Returns when the page ran out or was stopped with Esc; when the sysop answers,
// runs the chat and ends the door (never returns).
void PageSysop(Door& d, std::string_view tune, uint8_t seconds);

// The progress bar length after `elapsed` hundredths of a second of a page of `seconds`.
int PageBarLength(int elapsed, int seconds, int bar_length);

}  // namespace veluna
