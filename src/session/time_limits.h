#pragma once
// The caller's time: clock minutes, the RAXIT semaphore, the lost carrier and the next BBS event.
// The check before every key read that uses them is term's CheckTimeLeft (term/time_check.h).
#include <string_view>

#include "door_context.h"

namespace veluna {

constexpr int kMinutesPerDay = 1440;

// Minutes since midnight of a clock time.
int MinuteOfDay(const LocalTime& t);
// Minutes since midnight of a "HH:MM" text; a part that is not a number counts as 0.
int TimeTextMinutes(std::string_view time_text);

// Ends the door (EXITINFO.BBS written, exit code 0) when a RAXITn.* semaphore exists.
void CheckRaxit(Door& d);

// Fills the next event record, its day name and the minutes until it from EVENTS.RA.
void ReadNextEvent(Door& d);

// The caller's carrier is gone: purges, local keys discarded, "Lost carrier" logged, exit code 6.
[[noreturn]] void LostCarrier(Door& d);

}  // namespace veluna
