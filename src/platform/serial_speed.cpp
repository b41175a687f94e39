/*
 * Replaces only the speed within the device's current settings, so framing survives.
 */
#include "platform/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace veluna {

bool SetCustomSpeed(int fd, uint32_t speed) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  // BOTHER makes the kernel read c_ispeed and c_ospeed.
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = t.c_ospeed = speed;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace veluna
