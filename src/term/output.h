#pragma once
// The output channel: every screen operation goes to the caller's terminal in its emulation (plain
// text, ANSI, AVATAR) and is performed on the local screen as well.
#include <cstdint>
#include <string_view>

namespace veluna {

struct Door;

// The channel as a run starts it: the caller's colour believed to be 7 on 0, local output on,
// the expander and the local interpreter idle.
void ResetOutputChannel(Door& d);

// Emulation of the session's caller (AVATAR wins where both ANSI and AVATAR are set).
bool PlainText(const Door& d);
bool AnsiSet(const Door& d);
bool AvatarSet(const Door& d);

// Expands codes and macros, sends the result to the caller and renders it locally.
void OutText(Door& d, std::string_view text);
// OutText followed by CR LF.
void OutLine(Door& d, std::string_view text);
// Expands and renders locally only (colour codes still reach the caller through SetColour).
void OutLocal(Door& d, std::string_view text);
// Sends the bytes unchanged and writes them unchanged (teletype) to the local screen.
void OutRaw(Door& d, std::string_view text);
// Sends to the caller only; nothing in a local session.
void SendRemote(Door& d, std::string_view text);

// Colour: PC attribute byte; nothing is sent when the cache already holds it.
void SetColour(Door& d, uint8_t colour);
void SetColourPair(Door& d, uint16_t pair);  // low byte foreground, high byte background
void SetForeground(Door& d, uint8_t foreground);
void SetBackground(Door& d, uint8_t background);
// Sends the colour even when the cache holds it (after the screen changed behind its back).
void ForceColour(Door& d, uint8_t colour);

void ClearScreen(Door& d);
void ClearToEndOfLine(Door& d);
void GotoXY(Door& d, int column, int row);  // 1-based
void GotoPacked(Door& d, uint16_t packed);   // low byte column, high byte row
void MoveCursorX(Door& d, int n);            // n > 0 right, n < 0 left
void Bell(Door& d);
// Each character in the foreground of its class in the current field's ColourSet.
void OutClassColoured(Door& d, std::string_view text);
// The same for text a person typed: its characters are shown as they are, never taken as codes or
// macros, so typing "@X1F" or "@CLS@" cannot act and a typed "@" never waits for what follows.
void EchoClassColoured(Door& d, std::string_view typed);

}  // namespace veluna
