#pragma once
// A file attached to the message: asked for, received into a directory of its own under the
// BBS's file-attach directory (by Zmodem from a caller, copied from the local disk in a local
// session), and named in the message when something arrived.
#include <string>

#include "message/message_base.h"

namespace veluna {

struct Door;

// The attach question, the transfer and the message's attach field.
void TakeFileAttach(Door& d, MessageBase& base);

}  // namespace veluna
