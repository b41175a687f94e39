// Folders of equal rank.
#include "message/message_base.h"
