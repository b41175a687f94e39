/*
 * Moves bytes at absolute offsets in a message base's files, each transfer after a seek of its
 * own, so no call depends on where the last one left the file. WriteWholeMessage builds on WriteAt
 * to add a message as a unit, and WholeRecords gives the counts from which a caller works out
 * where new records go.
 */
#include "message/base_file.h"

namespace veluna {

uint16_t ReadAt(SharedFile& f, uint64_t offset, Bytes buffer) {
  if (int error = f.file.Seek(offset)) return static_cast<uint16_t>(error);
  return static_cast<uint16_t>(f.file.ReadExact(buffer.data(), buffer.size()));
}

uint16_t ReadReported(Door& d, SharedFile& f, uint64_t offset, Bytes buffer) {
  uint16_t error = ReadAt(f, offset, buffer);
  ReportFileError(d, f.name, error, 0);
  return error;
}

uint16_t WriteAt(SharedFile& f, uint64_t offset, ConstBytes bytes) {
  if (int error = f.file.Seek(offset)) return static_cast<uint16_t>(error);
  return static_cast<uint16_t>(f.file.Write(bytes.data(), bytes.size()));
}

uint16_t WriteAt(SharedFile& f, uint64_t offset, std::string_view bytes) {
  return WriteAt(f, offset, ConstBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint16_t WriteWholeMessage(Door& d, std::span<const BaseWrite> writes, std::span<const BaseFileEnd> ends) {
  for (const BaseWrite& w : writes) {
    uint16_t error = WriteAt(*w.file, w.offset, w.bytes);
    if (error == 0) continue;
    ReportFileError(d, w.file->name, error, 0);
    for (const BaseFileEnd& end : ends) {
      // Truncate cuts at the current position, so it is skipped when the seek fails. Files whose
      // turn to be written had not come are merely cut to the size they already have.
      if (end.file->file.Seek(end.size) == 0) end.file->file.Truncate();
    }
    return w.failed_result != 0 ? w.failed_result : error;
  }
  return 0;
}

std::optional<uint32_t> WholeRecords(const SharedFile& f) {
  int64_t size = f.file.Size();
  // With 187-byte records, 374 bytes give 2 and 400 bytes give nothing; an empty file gives 0.
  if (size < 0 || size % f.record_size != 0 || size / f.record_size > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(size / f.record_size);
}

}  // namespace veluna
