#pragma once
// The shared file primitives: open with sharing that denies nothing to other nodes, the red error
// line for the sysop, existence tests, one-record reads and byte-range locks with retries.
// Names are DOS or host names; they resolve through d.host.files with their whole length.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "support/byte_image.h"

namespace veluna {

struct Door;

constexpr size_t kMaxFileName = 79;

// An open binary file with the record size positions count in.
struct SharedFile {
  HostFile file;
  std::string name;  // as given
  uint16_t record_size = 1;
};

// Opens a file for sharing: kReadWrite (existing), kCreate (create or truncate),
// kReadWriteOrCreate (existing, else created), kReadOnly (existing). On failure the error is
// reported on the local screen (ReportFileError, exit code 0) and false is returned.
bool OpenShared(Door& d, SharedFile& f, std::string_view name, uint16_t record_size, OpenMode mode);

// Shows "! ERROR nnn : ..." in light red on the local screen with a beep, and ends the program
// with exit_code when that is not 0. Error code 0 does nothing at all. A DOS path is named
// upper-cased, a host path in its own letter case with "/" between its directories.
void ReportFileError(Door& d, std::string_view name, int error_code, int exit_code);
// The same report for a failure the file's name cannot tell: "! ERROR nnn : " and the text.
void ReportError(Door& d, int error_code, std::string_view text, int exit_code);

// A directory entry of any kind matches the name or wildcard pattern.
bool FileExists(Door& d, std::string_view name_or_pattern);

// Reads record `record` (from 0) of buffer.size() bytes, opening and closing the file. On any
// failure the error is reported, the buffer is all zeros and false is returned.
bool ReadRecord(Door& d, std::string_view name, Bytes buffer, uint16_t record);
bool ReadFirstRecord(Door& d, std::string_view name, Bytes buffer);

enum class LockAction : uint8_t { kLock = 0, kUnlock = 1 };

// One attempt: 0, or the DOS error code (33 when another process holds the range).
int TryLockRegion(SharedFile& f, uint32_t offset, uint32_t length, LockAction action);
// Up to 20 attempts, each retry after 500 ms. 0, or the error code of the last attempt.
// Reports nothing.
int LockRegion(Door& d, SharedFile& f, uint32_t offset, uint32_t length, LockAction action);
constexpr int kLockAttempts = 20;
constexpr int kLockRetryMs = 500;

}  // namespace veluna
