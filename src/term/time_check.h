#pragma once
// The time check before every key read: minute accounting, the last-minutes warnings, time-up,
// and the periodic carrier, status area, online message and RAXIT checks.

namespace veluna {

struct Door;

// Called before every key read (also where a sysop's break ends the door, exit code 255).
void CheckTimeLeft(Door& d);

}  // namespace veluna
