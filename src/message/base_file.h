#pragma once
// Positioned reads and writes on the open files of a message base, each one checked.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "support/file_access.h"

namespace veluna {

struct Door;

// 0, or the DOS error code of the positioning or the transfer.
uint16_t ReadAt(SharedFile& f, uint64_t offset, Bytes buffer);
uint16_t WriteAt(SharedFile& f, uint64_t offset, ConstBytes bytes);
uint16_t WriteAt(SharedFile& f, uint64_t offset, std::string_view bytes);
// ReadAt, with a failure shown to the sysop ("! ERROR 100 : READING ...").
uint16_t ReadReported(Door& d, SharedFile& f, uint64_t offset, Bytes buffer);

inline ConstBytes BytesOf(std::string_view text) {
  return ConstBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One write of a message into a file of its base.
struct BaseWrite {
  SharedFile* file;
  uint64_t offset;
  ConstBytes bytes;
  uint16_t failed_result = 0;  // what a failure of this write gives; 0: its own error code
};

// A file of a base and its size before the message, which grows it.
struct BaseFileEnd {
  SharedFile* file;
  uint64_t size;
};

// Writes the parts of one message in order, under the base's lock. When one fails, the sysop is
// shown which file could not be written, and every file is cut back to its size before the
// message: a base on a full disk keeps what it had and gains no part of the message. 0, or the
// failed part's result.
uint16_t WriteWholeMessage(Door& d, std::span<const BaseWrite> writes, std::span<const BaseFileEnd> ends);

// The number of whole records of the file's record size; nothing when the size cannot be had
// or ends inside a record (a write that stopped half-way).
std::optional<uint32_t> WholeRecords(const SharedFile& f);

}  // namespace veluna
