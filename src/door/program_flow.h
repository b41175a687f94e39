#pragma once
// The door's main line: start-up, the page dialogue with its gates, reason, page and menu, finish.
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// The whole run of the door after its host is made: unit start-ups, start, dialogue, finish.
[[noreturn]] void RunVeluna(Door& d);
// What RunVeluna does before the dialogue, apart from the process's signal handlers: the layers
// above the session start afresh, then the environment and StartPagingDoor.
void StartVeluna(Door& d);

// Session, online registration, input colours, status area, configuration, chat program.
void StartPagingDoor(Door& d);
// Gates, reason, page and menu; returns when the menu is left (or has no entry).
void RunPageDialogue(Door& d);
// Writes the exit information back, clears the screens and ends the door with exit code 0.
[[noreturn]] void FinishDoor(Door& d);

// The light-bar menu; returns on its quit entry or when it has no entry.
void RunSelectMenu(Door& d);
void DrawSelectMenu(Door& d, int selected);

// Is a line of the BBS system directory's file `file_name` the name, apart from letter case?
bool IsVipName(Door& d, std::string_view name, std::string_view file_name);

// The cursor parked at column 1 of the caller's last row, hidden in black.
void ParkCursor(Door& d);
// Shows the text at the position in white and fades it out.
void FlashMessage(Door& d, std::string_view text, bool bell, int column, int row);


}  // namespace veluna
