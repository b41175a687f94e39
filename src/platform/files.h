#pragma once
// DOS file services on the host: DOS names to host paths (drive map, backslashes, case-insensitive
// components), open modes, byte-range locks, directory search, dates, directories, free space.
// Results are DOS error codes (dos_error below). Only regular files open: a device, a FIFO or a
// directory under a file's name is "access denied" and is never read or written.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veluna {

namespace dos {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
                  kDirectory = 0x10, kArchive = 0x20, kAnyFile = 0x3F;
}

namespace dos_error {
constexpr int kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4, kAccessDenied = 5,
              kInvalidHandle = 6, kNotSameDevice = 17, kNoMoreFiles = 18, kLockViolation = 33,
              kReadError = 100,        // also a read short of what was asked
              kWriteError = 101,       // also a full disk or a file grown past the size limit
              kWriteProtected = 150;   // a read-only file system
}

// A text line longer than this is cut to it; the rest of the line is skipped.
constexpr size_t kMaxTextLine = 64 * 1024;

// Test seam: a disk that fills up. Writes of files opened after Files::SetDiskFaults add at most
// space_left more bytes and then fail with `error` (an errno value), as a real full disk does.
struct DiskFaults {
  uint64_t space_left = UINT64_MAX;
  int error = ENOSPC;
  // The host paths on the failing disk; null: all.
  std::function<bool(const std::string& host_path)> on_disk;
};

class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Reads up to size bytes; `got` is what was read. 0, or the error code.
  int Read(void* buffer, size_t size, size_t& got);
  int ReadExact(void* buffer, size_t size);  // 100 when fewer bytes were there
  // Writes all the bytes or none: a write that fails halfway puts back what it replaced and cuts
  // off what it added (in a file opened for appending, unless another writer appended since).
  int Write(const void* buffer, size_t size);
  int Seek(uint64_t offset);
  int64_t Position() const;
  int64_t Size() const;
  int Truncate();  // at the current position
  // One attempt at a byte-range lock (lock true) or unlock; 0 or 33 when another holder has it.
  // Locks belong to this open file, so they hold against every other open, in this process too.
  // A file open for reading only takes a shared lock (it conflicts with writers' locks only).
  int Lock(uint64_t offset, uint64_t length, bool lock);
  // Reads one text line (CR/LF or LF ended, without the ending), cut to kMaxTextLine; false at
  // the end of the file.
  bool ReadLine(std::string& line);
  // Flushes what was written to the disk itself.
  int Sync();
  void Close();

 private:
  friend class Files;
  void DropReadAhead();  // puts the file position back where the caller left it
  int WriteAll(const char* bytes, size_t size, size_t& done);
  bool Undo(int64_t start, int64_t old_size, const std::string& replaced, size_t done);
  int fd_ = -1;
  std::shared_ptr<DiskFaults> faults_;
  std::string path_;
  std::string read_buffer_;  // text lines read ahead
  size_t read_pos_ = 0;
};

enum class OpenMode : uint8_t {
  kReadWrite = 0,   // existing file, read/write
  kCreate = 1,      // create or truncate
  kReadWriteOrCreate = 2,
  kReadOnly = 3,
  kAppend = 4,      // existing or new file, writes go to the end (text logs)
};

struct DirEntry {
  std::string name;  // as stored on the host
  uint8_t attributes = 0;
  uint64_t size = 0;
  uint32_t dos_time = 0;  // packed DOS date (high word) and time (low word)
};

struct DiskTime {
  int year, month, day, hour, minute, second;
};

// Reads a drive map as VELUNA_DRIVES gives it: "C=/srv/bbs/c;D=/mnt/d", empty entries skipped.
// False with an error text naming the first entry that is not a letter, "=" and a path; the
// entries that are right are taken all the same.
bool ParseDriveMap(std::string_view drive_map, std::map<char, std::string>& drives, std::string& error);

class Files {
 public:
  // drive_map as ParseDriveMap reads it (wrong entries are left out). cwd: "" for the process's own.
  explicit Files(std::string_view drive_map = "", std::string cwd = "");

  // DOS or host name to a host path. Existing components are matched case-insensitively (exact
  // first); a missing last component keeps the given spelling. 0, or 3 for an unmapped drive or
  // a missing directory on the way.
  int Resolve(std::string_view name, std::string& host_path) const;
  const std::string& CurrentDirectory() const { return cwd_; }
  void SetCurrentDirectory(std::string cwd) { cwd_ = std::move(cwd); }

  int Open(std::string_view name, OpenMode mode, HostFile& file) const;
  // Replaces the whole file with `bytes`: they go to a new file in the same directory, which is
  // flushed to the disk and renamed over the old one (through a symbolic link, its target), so
  // other readers see the old file or the new one, never a part. On any failure the old file is
  // left as it was. Where the directory takes no new file for lack of permission but the file
  // may be written, the bytes are written in place, all or nothing. 0, or the error (101 when the
  // bytes could not be written or flushed).
  int Rewrite(std::string_view name, std::string_view bytes) const;
  bool Exists(std::string_view name_or_pattern, uint8_t attributes = dos::kAnyFile) const;
  // DOS wildcard search of the last component ("*.*", "RAXIT2.*", "LOCKOUT.A??"), sorted by name.
  // Directories only when attributes has kDirectory, dot files (hidden) only with kHidden;
  // "." and ".." are never listed. 0, 18 when nothing matches, 3 for a missing directory.
  int Find(std::string_view pattern, uint8_t attributes, std::vector<DirEntry>& found) const;
  int Remove(std::string_view name) const;
  int Rename(std::string_view from, std::string_view to) const;
  int MakeDirectory(std::string_view name) const;
  int RemoveDirectory(std::string_view name) const;
  int GetFileTime(std::string_view name, DiskTime& time) const;
  int SetFileTime(std::string_view name, const DiskTime& time) const;
  // The modification time as seconds since 1970 (UTC), exactly as a peer sent it.
  int SetFileUnixTime(std::string_view name, int64_t seconds) const;
  uint64_t FreeSpace(std::string_view directory) const;  // bytes; 0 when unknown

  void SetDiskFaults(std::shared_ptr<DiskFaults> faults) { faults_ = std::move(faults); }

 private:
  int OpenNew(const std::string& path, HostFile& file, std::string& new_path, int& open_errno) const;
  int RewriteInPlace(const std::string& path, std::string_view bytes) const;
  std::shared_ptr<DiskFaults> FaultsOf(const std::string& path) const;
  std::map<char, std::string> drives_;
  std::string cwd_;
  std::shared_ptr<DiskFaults> faults_;
};

// Does a DOS wildcard pattern match a name, by the 8.3 rules, without regard to case?
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace veluna
