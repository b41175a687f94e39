#pragma once
// The two bottom rows of the local screen: one of nine pages of facts about the caller and the
// session, for the sysop alone (nothing of it goes to the caller).
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// Status page 10 means the area is switched off.
constexpr int kStatusAreaOff = 10;

// Redraws the status rows; leaves the text attribute, the cursor and the window's top-left corner
// as they were and the window's bottom-right corner at column 80, row L-1. Draws nothing until
// EnableStatusArea has run or while the status page is 10.
void DrawStatusArea(Door& d);

// Turns the area on for the rest of the run, fits the text window above it and draws it.
void EnableStatusArea(Door& d);

// L: the first status row (the screen's rows minus one, as the BIOS keeps it).
int StatusRow(const Door& d);

// Colours of the status area from the BBS configuration.
uint8_t StatusNormalColour(const Door& d);
uint8_t StatusHighlightColour(const Door& d);

// "MM-DD-YY" as the area shows it: "DD-Mon-YY" (a bad month gives "DD--YY").
std::string StatusDateText(std::string_view mm_dd_yy);

}  // namespace veluna
