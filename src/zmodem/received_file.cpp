// Naming, opening and writing the received file.
#include "zmodem/received_file.h"

#include <algorithm>

#include "zmodem/zmodem_receiver.h"

namespace veluna {

namespace {

// Takes one incoming file from its announcement to disk, with z.file as the state shared by the
// steps. OpenFileFromInfo replaces that state, parses the sender's header and creates the target;
// AppendToFile then gathers bytes in pending and writes them in large blocks. A transfer ends in
// KeepFile, which writes the remainder, or in DiscardFile, which removes the partial file. Opening
// the next file drops whatever is still pending, so one of the two has to come first.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kWriteBlock = 256 * 1024;
constexpr uint64_t kLargest32 = 0xFFFFFFFF;

// Digits of one base, read in 64 bits and held at the largest 32-bit value, so no value wraps.
uint32_t ReadNumber(const uint8_t*& p, const uint8_t* end, unsigned base, bool& any) {
  uint64_t value = 0;
  any = false;
  for (; p < end && *p >= '0' && *p < '0' + base; ++p) {
    // Capping after each digit keeps the value at or below 2^32, so the next multiplication cannot
    // overflow 64 bits: "99999999999" ends as 4294967295.
    value = std::min(value * base + (*p - '0'), kLargest32 + 1);
    any = true;
  }
  return static_cast<uint32_t>(std::min(value, kLargest32));
}

std::string LastComponent(std::string name) {
  // "C:\UP\A.ZIP" becomes "A.ZIP"; a name ending in a separator becomes empty, which
  // IsSafeFileName refuses.
  size_t cut = name.find_last_of(":\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool Write(ReceivedFile& f) {
  if (f.pending.empty()) return true;
  bool ok = f.file.Write(f.pending.data(), f.pending.size()) == 0;
  f.pending.clear();
  return ok;
}

}  // namespace

FileInformation ParseFileInformation(const uint8_t* bytes, size_t size) {
  const uint8_t* end = bytes + size;
  const uint8_t* name_end = std::find(bytes, end, 0);
  FileInformation info;
  info.name.assign(bytes, std::min(name_end, bytes + kMaxNameLength));
  for (char& c : info.name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  info.name = LastComponent(info.name);
  const uint8_t* p = name_end == end ? end : name_end + 1;
  bool any;
  // After the name, "100 17" gives length 100 and, read as octal, time 15.
  info.length = ReadNumber(p, end, 10, any);
  while (p < end && *p != ' ' && *p != 0) ++p;  // whatever else the length field holds
  if (p < end) ++p;
  uint32_t modified = ReadNumber(p, end, 8, any);
  if (any) info.modified = modified;
  return info;
}

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, letters above 0x7F would be negative and count as control characters
    // without this cast.
    auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

int OpenFileFromInfo(ZmodemReceiver& z) {
  ReceivedFile& f = z.file;
  f = ReceivedFile{};
  f.info = ParseFileInformation(z.data.data(), z.data_count);
  const std::string& name = f.info.name;
  if (!IsSafeFileName(name)) {
    z.progress.ShowStatus("Unable to create " + name);
    return 5;
  }
  f.path = z.directory + name;
  if (z.d.host.files->Exists(f.path)) {
    z.progress.ShowFileName(name);
    z.progress.ShowStatus("File is already complete");
    return 5;
  }
  if (z.d.host.files->Open(f.path, OpenMode::kCreate, f.file) != 0) {
    z.progress.ShowStatus("Unable to create " + name);
    return -1;
  }
  f.pending.reserve(kWriteBlock);
  z.progress.ShowFileName(name);
  z.progress.ShowFileSize(f.info.length);
  z.progress.ShowEstimate(f.info.length, z.line_speed);
  return 0;
}

bool AppendToFile(ZmodemReceiver& z, const uint8_t* bytes, size_t size) {
  ReceivedFile& f = z.file;
  f.pending.insert(f.pending.end(), bytes, bytes + size);
  f.received += static_cast<uint32_t>(size);
  return f.pending.size() < kWriteBlock || Write(f);
}

bool KeepFile(ZmodemReceiver& z) {
  ReceivedFile& f = z.file;
  // On failure the file stays open, so DiscardFile can still close and remove it.
  if (!Write(f)) return false;
  f.file.Close();
  if (f.info.modified) z.d.host.files->SetFileUnixTime(f.path, *f.info.modified);
  return true;
}

void DiscardFile(ZmodemReceiver& z) {
  ReceivedFile& f = z.file;
  // A kept file is closed and a skipped one was never opened; f.path may then name a finished file
  // that must stay.
  if (!f.file.IsOpen()) return;
  f.file.Close();
  f.pending.clear();
  z.d.host.files->Remove(f.path);
}

}  // namespace veluna
