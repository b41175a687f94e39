#pragma once
// What the layers below the console call in it, registered in d.hooks at start-up.

namespace veluna {

struct Door;

// The key readers (GetKey) for term's key waits and the status area (DrawStatusArea) for term's
// time check. The door registers them before its start-up; the test rig for every test door.
void RegisterConsoleHooks(Door& d);

}  // namespace veluna
