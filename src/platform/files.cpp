// DOS file services on the host: names through the drive map to host paths matched without regard
// to case, open modes, open-file-description locks, wildcard search, dates and directories.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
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

using namespace dos_error;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A symbolic link that only leads round in circles is a name that leads to no file.
int DosError(int err) {
  switch (err) {
    case ENOENT: case ELOOP: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case EXDEV: return kNotSameDevice;
    case EAGAIN: return kLockViolation;
    case EROFS: return kWriteProtected;
    case ENOSPC: case EDQUOT: case EFBIG: return kWriteError;
    default: return kAccessDenied;  // EACCES, EPERM, EISDIR, EEXIST, ENOTEMPTY, EBUSY
  }
}

// A write that fails: the bytes did not reach the disk, unless the file is not open for writing.
int WriteErrorOf(int err) {
  if (err == EBADF) return kAccessDenied;
  return err == EROFS ? kWriteProtected : kWriteError;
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

// A name that leads to no file is "file not found" only when the directory it should be in is there.
int MissingError(int err, const std::string& path) {
  if ((err == ENOENT || err == ELOOP) && !IsDirectory(ParentOf(path))) return kPathNotFound;
  return DosError(err);
}

// A device or a FIFO is not even opened when the name shows it to be one: opening it can block
// or act on the device.
bool NamesOtherThanAFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int OpenDescriptor(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The open's own check: what a name turned into between the look and the open is still no file.
bool IsRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A new name beside `path` for the file that will replace it: hidden, and this process's own.
std::string SiblingName(const std::string& path, unsigned attempt) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
}

// The new file is the old one's to others: its mode, and its owner where this process may give
// it (a privileged one can; others make it their own).
void TakeOwnerAndMode(int fd, const struct stat& old_file) {
  ::fchmod(fd, old_file.st_mode & 07777);
  if (::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid);
}

// The directory entry of a rename reaches the disk too; a directory that cannot be flushed is
// left to the system.
void SyncDirectory(const std::string& path) {
  int fd = OpenDescriptor(ParentOf(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
    std::swap(faults_, other.faults_);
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
    if (n < 0) return errno == EBADF ? kAccessDenied : kReadError;  // EBADF: opened for writing only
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
  const bool appending = (::fcntl(fd_, F_GETFL) & O_APPEND) != 0;
  const int64_t start = appending ? -1 : Position();
  const int64_t old_size = Size();
  std::string replaced;
  if (start >= 0 && start < old_size) {
    replaced.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), old_size - start)));
    ssize_t n = ::pread(fd_, replaced.data(), replaced.size(), start);
    replaced.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  size_t done = 0;
  int error = WriteAll(static_cast<const char*>(buffer), size, done);
  if (error != 0 && done > 0) Undo(start, old_size, replaced, done);
  return error;
}

int HostFile::WriteAll(const char* bytes, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    size_t allowed = size - done;
    if (faults_) {
      allowed = static_cast<size_t>(std::min<uint64_t>(allowed, faults_->space_left));
      if (allowed == 0) return WriteErrorOf(faults_->error);
    }
    ssize_t n = ::write(fd_, bytes + done, allowed);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WriteErrorOf(errno);
    if (n == 0) return kWriteError;
    done += static_cast<size_t>(n);
    if (faults_) faults_->space_left -= static_cast<uint64_t>(n);
  }
  return 0;
}

// After a write that failed halfway: what it replaced goes back and what it added is cut off.
// Appended bytes end at the file position; when another writer's line follows them, both stay.
bool HostFile::Undo(int64_t start, int64_t old_size, const std::string& replaced, size_t done) {
  const auto written = static_cast<off_t>(done);
  off_t keep = old_size;
  if (start < 0) {
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end != Size() || end < written) return false;
    keep = end - written;
  } else {
    const size_t back = std::min(replaced.size(), done);
    if (back > 0 && ::pwrite(fd_, replaced.data(), back, start) != static_cast<ssize_t>(back)) return false;
    ::lseek(fd_, start, SEEK_SET);
    if (Size() <= old_size) return true;
  }
  return ::ftruncate(fd_, keep) == 0;
}

int HostFile::Sync() {
  if (!IsOpen()) return kInvalidHandle;
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return WriteErrorOf(errno);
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
  bool found = false;  // a line has begun (the last one may have no ending)
  for (;;) {
    if (read_pos_ < read_buffer_.size()) {
      found = true;
      const size_t end = read_buffer_.find('\n', read_pos_);
      const size_t stop = end == std::string::npos ? read_buffer_.size() : end;
      line.append(read_buffer_, read_pos_, std::min(stop - read_pos_, kMaxTextLine - line.size()));
      read_pos_ = end == std::string::npos ? stop : end + 1;
      if (end != std::string::npos) break;
    }
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    read_buffer_.clear();
    read_pos_ = 0;
    if (n <= 0) break;
    read_buffer_.assign(chunk, static_cast<size_t>(n));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return found;
}

void HostFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  faults_.reset();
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
    if (drive == drives_.end()) return kPathNotFound;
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
      if (i + 1 < parts.size()) return kPathNotFound;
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
  if (NamesOtherThanAFile(path)) return kAccessDenied;
  // Without waiting: a FIFO put in place since the look must not hold the open up.
  int fd = OpenDescriptor(path, OpenFlags(mode) | O_NONBLOCK);
  if (fd < 0) return MissingError(errno, path);
  if (!IsRegularFile(fd)) {
    ::close(fd);
    return kAccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd_ = fd;
  file.path_ = path;
  file.faults_ = FaultsOf(path);
  return 0;
}

namespace {

// The file a rewrite replaces: through a symbolic link its target. One that may not be written
// is not replaced either.
int RewriteTarget(const Files& files, std::string_view name, std::string& path, struct stat& old_file,
                  bool& existed) {
  if (int error = files.Resolve(name, path)) return error;
  existed = ::stat(path.c_str(), &old_file) == 0;
  if (!existed) return errno == ENOENT ? 0 : MissingError(errno, path);
  if (!S_ISREG(old_file.st_mode)) return kAccessDenied;
  if (::access(path.c_str(), W_OK) != 0) return DosError(errno);
  if (char* target = ::realpath(path.c_str(), nullptr)) {
    path = target;
    ::free(target);
  }
  return 0;
}

}  // namespace

int Files::Rewrite(std::string_view name, std::string_view bytes) const {
  std::string path;
  struct stat old_file;
  bool existed = false;
  if (int error = RewriteTarget(*this, name, path, old_file, existed)) return error;
  HostFile replacement;
  std::string replacement_path;
  if (int error = OpenNew(path, replacement, replacement_path)) return error;
  if (existed) TakeOwnerAndMode(replacement.fd_, old_file);
  int error = replacement.Write(bytes.data(), bytes.size());
  if (error == 0) error = replacement.Sync();
  replacement.Close();
  if (error == 0 && ::rename(replacement_path.c_str(), path.c_str()) != 0) error = DosError(errno);
  if (error != 0) {
    ::unlink(replacement_path.c_str());
    return error;
  }
  SyncDirectory(path);
  return 0;
}

std::shared_ptr<DiskFaults> Files::FaultsOf(const std::string& path) const {
  if (!faults_ || (faults_->on_disk && !faults_->on_disk(path))) return nullptr;
  return faults_;
}

// A file of a name nobody has yet, beside `path`.
int Files::OpenNew(const std::string& path, HostFile& file, std::string& new_path) const {
  constexpr unsigned kAttempts = 100;
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    new_path = SiblingName(path, attempt);
    int fd = OpenDescriptor(new_path, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return MissingError(errno, new_path);
    file.fd_ = fd;
    file.path_ = new_path;
    file.faults_ = FaultsOf(path);  // the disk of the file it replaces
    return 0;
  }
  return kAccessDenied;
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
  if (handle == nullptr) return kPathNotFound;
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
  if (::lstat(to_path.c_str(), &st) == 0) return kAccessDenied;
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
  if (::rmdir(path.c_str()) != 0) return errno == ENOENT ? kPathNotFound : DosError(errno);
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
  struct tm t = {};
  t.tm_year = time.year - 1900, t.tm_mon = time.month - 1, t.tm_mday = time.day;
  t.tm_hour = time.hour, t.tm_min = time.minute, t.tm_sec = time.second;
  t.tm_isdst = -1;
  return SetFileUnixTime(name, ::mktime(&t));
}

int Files::SetFileUnixTime(std::string_view name, int64_t seconds) const {
  std::string path;
  if (int error = Resolve(name, path)) return error;
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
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
