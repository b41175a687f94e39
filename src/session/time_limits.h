#pragma once
// The caller's time while the door runs: minute accounting, the last-minutes warnings, time-up,
// and the periodic carrier, status area, online message and RAXIT checks; the next BBS event.
#include <string_view>

#include "door_context.h"

namespace veluna {

// Minutes since midnight of a clock time.
int MinuteOfDay(const LocalTime& t);
// Minutes since midnight of a "HH:MM" text; a part that is not a number counts as 0.
int TimeTextMinutes(std::string_view time_text);

// Called before every key read (also where a sysop's break ends the door, exit code 255).
void CheckTimeLeft(Door& d);

// Ends the door (EXITINFO.BBS written, exit code 0) when a RAXITn.* semaphore exists.
void CheckRaxit(Door& d);

// Fills the next event record, its day name and the minutes until it from EVENTS.RA.
void ReadNextEvent(Door& d);

// The caller's carrier is gone: purges, local keys discarded, "Lost carrier" logged, exit code 6.
[[noreturn]] void LostCarrier(Door& d);

}  // namespace veluna
