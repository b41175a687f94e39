#pragma once
// The sysop's full-screen form for the caller's user record, on the local screen and keyboard only.
namespace veluna {

struct Door;

// Runs the editor until Esc; changes go into the session's copy of the user record at once.
void EditUserRecord(Door& d);

}  // namespace veluna
