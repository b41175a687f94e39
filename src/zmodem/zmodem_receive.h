#pragma once
// Receives the files a caller sends with Zmodem into a directory, with the transfer window on
// the sysop's screen. True when the sender ended the batch normally after zero or more whole
// files; a file that did not arrive whole is removed, the complete ones stay.
#include <string>

#include "door_context.h"
#include "zmodem/transfer_progress.h"

namespace veluna {

bool ZmodemReceive(Door& d, const std::string& directory);

// The same, telling its progress to `progress` instead of drawing the window.
bool ReceiveFiles(Door& d, TransferProgress& progress, const std::string& directory);

}  // namespace veluna
