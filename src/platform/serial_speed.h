#pragma once
// A serial device's speed that has no termios constant, given to the kernel as a number. Its own
// file: the kernel's terminal header and <termios.h> cannot be included together.
#include <cstdint>

namespace veluna {

bool SetCustomSpeed(int fd, uint32_t speed);

}  // namespace veluna
