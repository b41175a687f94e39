#pragma once
// The file being received: what the sender's file information says, where it lands, and its
// writing in large blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace veluna {

struct ZmodemReceiver;

struct FileInformation {
  std::string name;  // the last component of the sent name, upper-cased
  uint32_t length = 0;  // as announced; larger values are held at the largest 32-bit value
  std::optional<uint32_t> modified;  // seconds since 1970; none when the sender gave no time
};

// The sender's file information: name, zero byte, decimal length, blank, octal time, ...
FileInformation ParseFileInformation(const uint8_t* bytes, size_t size);
// A name that can only be a file inside the target directory: not empty, not "." or "..", no
// control character.
bool IsSafeFileName(std::string_view name);

struct ReceivedFile {
  FileInformation info;
  std::string path;     // target directory and name
  HostFile file;        // open while the file is received
  uint32_t received = 0;  // bytes taken so far, the position the receiver asks for
  std::vector<uint8_t> pending;  // taken bytes not written yet
};

// Opens the file the information in z.data names: 0 to receive it, 5 to skip it (it exists or
// its name is unsafe), -1 when it cannot be created.
int OpenFileFromInfo(ZmodemReceiver& z);
// Appends a subpacket's bytes; false when the disk refused them.
bool AppendToFile(ZmodemReceiver& z, const uint8_t* bytes, size_t size);
// A complete file: the rest written, closed, and given the sender's time. False on a write error.
bool KeepFile(ZmodemReceiver& z);
// A file that did not arrive whole is closed and removed.
void DiscardFile(ZmodemReceiver& z);

}  // namespace veluna
