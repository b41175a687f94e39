#pragma once
// The time check before every key read: minute accounting, the last-minutes warnings, time-up,
// and the periodic carrier, status area, online message and RAXIT checks.

namespace veluna {

struct Door;

// Called before every key read; the ends of every wait are taken there too (session/wait_ends.h).
void CheckTimeLeft(Door& d);

// Milliseconds until CheckTimeLeft has work again: its periodic checks, or the next minute.
int TimeCheckDueMs(Door& d);

}  // namespace veluna
