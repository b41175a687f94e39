#pragma once
// The door's own chat between the sysop at the local keyboard and the caller: two framed windows
// for ANSI callers, one running text for all others. Ends with Esc on the local keyboard.
namespace veluna {

struct Door;

// Runs one chat; the caller of RunChat saves and restores the screen around it.
void RunChat(Door& d, bool split_allowed);

}  // namespace veluna
