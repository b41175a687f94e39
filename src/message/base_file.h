#pragma once
// Positioned reads and writes on the open files of a message base, each one checked.
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/file_access.h"

namespace veluna {

// 0, or the DOS error code of the positioning or the transfer.
uint16_t ReadAt(SharedFile& f, uint64_t offset, Bytes buffer);
uint16_t WriteAt(SharedFile& f, uint64_t offset, ConstBytes bytes);
uint16_t WriteAt(SharedFile& f, uint64_t offset, std::string_view bytes);

// The number of whole records of the file's record size; nothing when the size cannot be had
// or ends inside a record (a write that stopped half-way).
std::optional<uint32_t> WholeRecords(const SharedFile& f);

}  // namespace veluna
