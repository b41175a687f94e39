// Down, its own folder and the context: all allowed.
#include "message/message_base.h"
#include "door_context.h"
#include "term/key_wait.h"
#include "zmodem/zmodem_receive.h"
