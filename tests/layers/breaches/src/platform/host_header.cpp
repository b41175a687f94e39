// The host layer itself may.
#include <termios.h>
#include <unistd.h>
