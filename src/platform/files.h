#pragma once
// DOS file services on the host: DOS names to host paths (drive map, backslashes, case-insensitive
// components), open modes, byte-range locks, directory search, dates, directories, free space.
// Results are DOS error codes: 0 success, 2 not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle (the file is not open), 17 not the same device, 18 no more files, 33 lock violation,
// 100 read error (short read), 101 write error.
#include <cstdint>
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
  int Write(const void* buffer, size_t size);  // 101 when not all was written
  int Seek(uint64_t offset);
  int64_t Position() const;
  int64_t Size() const;
  int Truncate();  // at the current position
  // One attempt at a byte-range lock (lock true) or unlock; 0 or 33 when another holder has it.
  // Locks belong to this open file, so they hold against every other open, in this process too.
  // A file open for reading only takes a shared lock (it conflicts with writers' locks only).
  int Lock(uint64_t offset, uint64_t length, bool lock);
  // Reads one text line (CR/LF or LF ended, without the ending); false at the end of the file.
  bool ReadLine(std::string& line);
  void Close();

 private:
  friend class Files;
  void DropReadAhead();  // puts the file position back where the caller left it
  int fd_ = -1;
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

 private:
  std::map<char, std::string> drives_;
  std::string cwd_;
};

// Does a DOS wildcard pattern match a name, by the 8.3 rules, without regard to case?
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace veluna
