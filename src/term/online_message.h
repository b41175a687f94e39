#pragma once
// Messages from other nodes (NODEn.RA in the semaphore directory), shown in a box over the
// caller's screen until Enter; then the file is deleted and the screen restored.
namespace veluna {

struct Door;

void CheckOnlineMessage(Door& d);

}  // namespace veluna
