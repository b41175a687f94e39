// The two message areas' bases, empty: the Hudson base shared by all Hudson areas, and the JAM
// base of the JAM area. The door appends the first message to either.
#include <array>
#include <ctime>

#include "support/date_time.h"
#include "mkbbs/sample_parts.h"
#include "support/byte_image.h"

namespace veluna::sample_bbs {
namespace fs = std::filesystem;

namespace {

constexpr size_t kHudsonInfoSize = 406;  // LowMsg, HighMsg, TotalMsgs, 200 board counters
constexpr size_t kJamHeaderSize = 1024;

std::string AsText(ConstBytes bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An empty Hudson base: no messages, every counter 0, and the four record files empty.
bool WriteHudsonBase(const fs::path& dir, std::string& error) {
  std::array<uint8_t, kHudsonInfoSize> info{};
  bool ok = WriteWholeFile(dir / "MSGINFO.BBS", AsText(info), error);
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    ok = ok && WriteWholeFile(dir / name, "", error);
  return ok;
}

// Local time counted as if it were UTC, as the JAM dates of the door are.
int32_t LocalUnixNow() {
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  DateTimeRec rec;
  rec.year = static_cast<int16_t>(t->tm_year + 1900);
  rec.month = static_cast<int16_t>(t->tm_mon + 1);
  rec.day = static_cast<int16_t>(t->tm_mday);
  rec.hour = static_cast<int16_t>(t->tm_hour);
  rec.minute = static_cast<int16_t>(t->tm_min);
  rec.second = static_cast<int16_t>(t->tm_sec);
  return DateTimeToUnix(rec);
}

// An empty JAM base: the header block with no message, and empty text, index and last-read
// files.
bool WriteJamBase(const fs::path& base, std::string& error) {
  std::array<uint8_t, kJamHeaderSize> header{};
  Bytes h(header);
  h[0] = 'J';
  h[1] = 'A';
  h[2] = 'M';
  SetU32(h, 4, static_cast<uint32_t>(LocalUnixNow()));  // DateCreated
  SetU32(h, 8, 0);                                       // ModCounter
  SetU32(h, 12, 0);                                      // ActiveMsgs
  SetU32(h, 16, 0xFFFFFFFF);                             // PasswordCRC: no password
  SetU32(h, 20, 1);                                      // BaseMsgNum
  bool ok = WriteWholeFile(fs::path(base).concat(".JHR"), AsText(header), error);
  for (const char* ext : {".JDT", ".JDX", ".JLR"})
    ok = ok && WriteWholeFile(fs::path(base).concat(ext), "", error);
  return ok;
}

}  // namespace

bool WriteMessageBases(const Plan& plan, std::string& error) {
  return WriteHudsonBase(plan.layout.msgbase_dir, error) &&
         WriteJamBase(plan.layout.jam_base, error);
}

}  // namespace veluna::sample_bbs
