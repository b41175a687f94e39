#pragma once
// The caller's visit: paths, BBS record images, caller and line values, flags, time values.
namespace veluna {

struct DoorSession {
};

}  // namespace veluna
