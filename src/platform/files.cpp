// DOS file services on the host: names through the drive map to host paths matched without regard
// to case, open modes, open-file-description locks, wildcard search, dates and directories.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace veluna {

namespace {

constexpr int kInvalidHandle = 6, kNoMoreFiles = 18, kLockViolation = 33, kReadError = 100,
              kWriteError = 101;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

int DosError(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EBADF: return kInvalidHandle;
    case EXDEV: return 17;
    case EAGAIN: return kLockViolation;
    default: return 5;  // EACCES, EPERM, EISDIR, EROFS, EEXIST, ENOTEMPTY, EBUSY
  }
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means "file not found" only when the directory it should be in is there.
int MissingError(int err, const std::string& path) {
  if (err == ENOENT && !IsDirectory(ParentOf(path))) return 3;
  return DosError(err);
}

// The entry of dir that is name: the exact spelling first, then one that differs only in case.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::lstat(Join(dir, name).c_str(), &st) == 0) return name;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return "";
  std::string found;
  while (dirent* entry = ::readdir(handle)) {
    if (EqualsNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(handle);
  return found;
}

std::string ToSlashes(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

bool HasDrive(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// One part of an 8.3 name against the same part of a pattern: '*' takes the rest of the part
// (whatever follows it in the pattern is ignored, as DOS does), '?' any one character or nothing
// at the end of the part.
bool MatchesPart(std::string_view pattern, std::string_view part) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= part.size()) return pattern.find_first_not_of('?', i) == std::string_view::npos;
    if (pattern[i] != '?' && Upper(pattern[i]) != Upper(part[i])) return false;
  }
  return pattern.size() == part.size();
}

// Name and extension: split at the last dot; a leading dot (a hidden host file) is part of the name.
void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    base = name, extension = {};
  } else {
    base = name.substr(0, dot), extension = name.substr(dot + 1);
  }
}

uint32_t PackDosTime(time_t when) {
  struct tm t;
  if (::localtime_r(&when, &t) == nullptr || t.tm_year < 80) return (1 << 5 | 1) << 16;  // 1980-01-01
  uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | time;
}

uint8_t DosAttributes(const std::string& name, const struct stat& st) {
  uint8_t attributes = S_ISDIR(st.st_mode) ? dos::kDirectory : dos::kArchive;
  if (name[0] == '.') attributes |= dos::kHidden;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= dos::kReadOnly;
  return attributes;
}

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kCreate: return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::kReadWriteOrCreate: return O_RDWR | O_CREAT;
    case OpenMode::kReadOnly: return O_RDONLY;
    case OpenMode::kAppend: return O_RDWR | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

}  // namespace

// ---- HostFile ----

HostFile::~HostFile() { Close(); }

HostFile::HostFile(HostFile&& other) noexcept { *this = std::move(other); }

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    Close();
    std::swap(fd_, other.fd_);
    std::swap(path_, other.path_);
    std::swap(read_buffer_, other.read_buffer_);
    std::swap(read_pos_, other.read_pos_);
  }
  return *this;
}

void HostFile::DropReadAhead() {
  size_t ahead = read_buffer_.size() - read_pos_;
  if (ahead > 0) ::lseek(fd_, -static_cast<off_t>(ahead), SEEK_CUR);
  read_buffer_.clear();
  read_pos_ = 0;
}

int HostFile::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (!IsOpen()) return kInvalidHandle;
  DropReadAhead();
  auto* bytes = static_cast<char*>(buffer);
  while (got < size) {
    ssize_t n = ::read(fd_, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? 5 : kReadError;  // EBADF: opened for writing only
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int HostFile::ReadExact(void* buffer, size_t size) {
  size_t got = 0;
  int result = Read(buffer, size, got);
  if (result != 0) return result;
  return got == size ? 0 : kReadError;
}

int HostFile::Write(const void* buffer, size_t size) {
  if (!IsOpen()) return kInvalidHandle;
  DropReadAhead();
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? 5 : kWriteError;  // EBADF: opened for reading only
    if (n == 0) return kWriteError;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int HostFile::Seek(uint64_t offset) {
  if (!IsOpen()) return kInvalidHandle;
  DropReadAhead();
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return DosError(errno);
  return 0;
}

int64_t HostFile::Position() const {
  if (!IsOpen()) return -1;
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return -1;
  return at - static_cast<int64_t>(read_buffer_.size() - read_pos_);
}

int64_t HostFile::Size() const {
  struct stat st;
  if (!IsOpen() || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int HostFile::Truncate() {
  if (!IsOpen()) return kInvalidHandle;
  DropReadAhead();
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd_, at) != 0) return DosError(errno);
  return 0;
}

int HostFile::Lock(uint64_t offset, uint64_t length, bool lock) {
  if (!IsOpen()) return kInvalidHandle;
  if (length == 0) return 0;
  int access = ::fcntl(fd_, F_GETFL) & O_ACCMODE;
  struct flock region = {};
  region.l_type = static_cast<short>(!lock ? F_UNLCK : access == O_RDONLY ? F_RDLCK : F_WRLCK);
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  while (::fcntl(fd_, F_OFD_SETLK, &region) != 0) {
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EACCES) ? kLockViolation : DosError(errno);
  }
  return 0;
}

bool HostFile::ReadLine(std::string& line) {
  line.clear();
  if (!IsOpen()) return false;
  for (;;) {
    size_t end = read_buffer_.find('\n', read_pos_);
    if (end != std::string::npos) {
      line.assign(read_buffer_, read_pos_, end - read_pos_);
      read_pos_ = end + 1;
      break;
    }
    read_buffer_.erase(0, read_pos_);
    read_pos_ = 0;
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (read_buffer_.empty()) return false;
      line.swap(read_buffer_);  // the last line, without an ending
      read_buffer_.clear();
      break;
    }
    read_buffer_.append(chunk, static_cast<size_t>(n));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void HostFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  read_buffer_.clear();
  read_pos_ = 0;
}

// ---- Files ----

bool ParseDriveMap(std::string_view drive_map, std::map<char, std::string>& drives, std::string& error) {
  bool ok = true;
  size_t start = 0;
  while (start < drive_map.size()) {
    size_t end = drive_map.find(';', start);
    if (end == std::string_view::npos) end = drive_map.size();
    std::string_view entry = drive_map.substr(start, end - start);
    if (entry.size() >= 3 && entry[1] == '=' && std::isalpha(static_cast<unsigned char>(entry[0]))) {
      std::string path(entry.substr(2));
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      drives[Upper(entry[0])] = path;
    } else if (!entry.empty() && ok) {
      error = "bad drive map entry \"" + std::string(entry) + "\"";
      ok = false;
    }
    start = end + 1;
  }
  return ok;
}

Files::Files(std::string_view drive_map, std::string cwd) : cwd_(std::move(cwd)) {
  std::string ignored;
  ParseDriveMap(drive_map, drives_, ignored);
}

int Files::Resolve(std::string_view name, std::string& host_path) const {
  std::string text = ToSlashes(name);
  std::string path;
  size_t start = 0;
  if (HasDrive(text)) {
    auto drive = drives_.find(Upper(text[0]));
    if (drive == drives_.end()) return 3;
    path = drive->second;
    start = 2;
  } else if (!text.empty() && text[0] == '/') {
    path = "/";
  } else {
    path = cwd_.empty() ? std::filesystem::current_path().string() : cwd_;
  }
  std::vector<std::string> parts;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  // The directories on the way, when they are there as written, need no look inside.
  size_t matched = 0;
  if (parts.size() > 1) {
    std::string parent = path;
    for (size_t i = 0; i + 1 < parts.size(); ++i) parent = Join(parent, parts[i]);
    struct stat st;
    if (::lstat(parent.c_str(), &st) == 0) {
      path = parent;
      matched = parts.size() - 1;
    }
  }
  for (size_t i = matched; i < parts.size(); ++i) {
    std::string entry = parts[i] == ".." ? parts[i] : MatchEntry(path, parts[i]);
    if (entry.empty()) {
      if (i + 1 < parts.size()) return 3;
      entry = parts[i];  // a name yet to be made keeps the spelling it was given
    }
    path = Join(path, entry);
  }
  host_path = path;
  return 0;
}

int Files::Open(std::string_view name, OpenMode mode, HostFile& file) const {
  file.Close();
  std::string path;
  if (int error = Resolve(name, path)) return error;
  int fd;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MissingError(errno, path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  file.fd_ = fd;
  file.path_ = path;
  return 0;
}

bool Files::Exists(std::string_view name_or_pattern, uint8_t attributes) const {
  std::vector<DirEntry> found;
  return Find(name_or_pattern, attributes, found) == 0;
}

int Files::Find(std::string_view pattern, uint8_t attributes, std::vector<DirEntry>& found) const {
  found.clear();
  std::string text = ToSlashes(pattern);
  size_t slash = text.rfind('/');
  size_t name_start = slash != std::string::npos ? slash + 1 : HasDrive(text) ? 2 : 0;
  std::string wanted = text.substr(name_start);
  std::string dir;
  if (int error = Resolve(text.substr(0, name_start), dir)) return error;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return 3;
  while (dirent* entry = ::readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(wanted, name)) continue;
    struct stat st;
    if (::stat(Join(dir, name).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    uint8_t entry_attributes = DosAttributes(name, st);
    if ((entry_attributes & dos::kDirectory) && !(attributes & dos::kDirectory)) continue;
    if ((entry_attributes & dos::kHidden) && !(attributes & dos::kHidden)) continue;
    found.push_back(DirEntry{name, entry_attributes, S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size),
                             PackDosTime(st.st_mtime)});
  }
  ::closedir(handle);
  std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return found.empty() ? kNoMoreFiles : 0;
}

int Files::Remove(std::string_view name) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  if (::unlink(path.c_str()) != 0) return MissingError(errno, path);
  return 0;
}

// DOS never replaces an existing file by renaming onto it.
int Files::Rename(std::string_view from, std::string_view to) const {
  std::string from_path, to_path;
  if (int error = Resolve(from, from_path)) return error;
  if (int error = Resolve(to, to_path)) return error;
  if (::renameat2(AT_FDCWD, from_path.c_str(), AT_FDCWD, to_path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return MissingError(errno, from_path);
  // A file system without the no-replace flag.
  struct stat st;
  if (::lstat(to_path.c_str(), &st) == 0) return 5;
  if (::rename(from_path.c_str(), to_path.c_str()) != 0) return MissingError(errno, from_path);
  return 0;
}

int Files::MakeDirectory(std::string_view name) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  if (::mkdir(path.c_str(), 0777) != 0) return MissingError(errno, path);
  return 0;
}

int Files::RemoveDirectory(std::string_view name) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  if (::rmdir(path.c_str()) != 0) return errno == ENOENT ? 3 : DosError(errno);
  return 0;
}

int Files::GetFileTime(std::string_view name, DiskTime& time) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return MissingError(errno, path);
  struct tm t;
  ::localtime_r(&st.st_mtime, &t);
  time = DiskTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  return 0;
}

int Files::SetFileTime(std::string_view name, const DiskTime& time) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  struct tm t = {};
  t.tm_year = time.year - 1900, t.tm_mon = time.month - 1, t.tm_mday = time.day;
  t.tm_hour = time.hour, t.tm_min = time.minute, t.tm_sec = time.second;
  t.tm_isdst = -1;
  struct timespec times[2] = {{0, UTIME_OMIT}, {::mktime(&t), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return MissingError(errno, path);
  return 0;
}

uint64_t Files::FreeSpace(std::string_view directory) const {
  std::string path;
  struct statvfs fs;
  if (Resolve(directory, path) != 0 || ::statvfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string_view pattern_base, pattern_extension, name_base, name_extension;
  SplitName(pattern, pattern_base, pattern_extension);
  SplitName(name, name_base, name_extension);
  return MatchesPart(pattern_base, name_base) && MatchesPart(pattern_extension, name_extension);
}

}  // namespace veluna
