/*
 * Writes the caller's session values as text files for other programs and removes the node's
 * activity file. WriteDorinfo and WriteDoorSys each build a list of lines from the session and its
 * records, and WriteDropFile joins them and hands them over in one Rewrite. WriteUserDoes and
 * DeleteUserDoes work on one file whose name both take from UserDoesName. The functions that write
 * or delete return at once in a local session.
 */
#include "session/drop_files.h"

#include <string>
#include <vector>

#include "door_context.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

using Lines = std::vector<std::string>;

// A name's first word, and the rest after the blank that ends it.
std::string FirstName(const std::string& name) { return name.substr(0, name.find(' ')); }
// All after the first blank counts, so "A B C" gives "B C"; a name of one word gives an empty last
// name.
std::string LastName(const std::string& name) {
  size_t blank = name.find(' ');
  return blank == std::string::npos ? "" : name.substr(blank + 1);
}

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

// A drop file that cannot be created is skipped; one whose bytes cannot be written ends the door.
// Either way the program it is for finds the last whole one.
void WriteDropFile(Door& d, const char* name, const Lines& lines) {
  // An empty string in the list still becomes a line of its own, which keeps the lines after it in
  // their places.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (d.host.files->Rewrite(name, text) == dos_error::kWriteError) RunTimeError(d, dos_error::kWriteError);
}

// The directory is empty or ends in a backslash, so the name follows it directly; node 3 gives
// "USERDOES.3".
std::string UserDoesName(const Door& d) {
  return d.session.semaphore_dir + "USERDOES." + std::to_string(d.session.node);
}

}  // namespace

// com_port counts from 0, so 0 is told as "1". A connect speed of 0 means a local caller and gives
// "0" whatever the port.
std::string ComPortNumber(const Door& d) {
  return d.session.connect_speed == 0 ? "0" : std::to_string(d.session.com_port + 1);
}

void WriteDorinfo(Door& d, bool use_handle) {
  if (d.session.local_mode) return;
  const DoorSession& s = d.session;
  const std::string sysop = s.config.SysopName();
  const std::string caller = s.user.Name();
  // An error-free connection at 38400 gives "38400 BAUD-R,N,8,1"; without error correction the
  // "-R" is left out.
  std::string speed_line = std::to_string(s.connect_speed) + " BAUD";
  if (s.error_free) speed_line += "-R";
  speed_line += ",N,8,1";
  // A reader finds the values by line position, so entries must keep their order and number. With
  // a handle the last name becomes an empty line and is not dropped.
  WriteDropFile(d, "DORINFO1.DEF",
                {s.config.BbsName(),
                 FirstName(sysop),
                 LastName(sysop),
                 "COM" + ComPortNumber(d),
                 speed_line,
                 "0",
                 use_handle ? s.user.Handle() : FirstName(caller),
                 use_handle ? "" : LastName(caller),
                 s.user.City(),
                 s.avatar ? "2" : s.ansi ? "1" : "0",
                 std::to_string(s.user.Security()),
                 std::to_string(s.minutes_left)});
}

void WriteDoorSys(Door& d) {
  if (d.session.local_mode) return;
  const DoorSession& s = d.session;
  const UserRecord& u = s.user;
  // Protocol 0 means none chosen and is written as an empty line, since turning it into a
  // character would put a zero byte in the file. Other values are written as the character itself.
  const uint8_t protocol = u.DefaultProtocol();
  // Position gives each line its meaning here too: the empty and constant entries hold places and
  // cannot be removed. The seconds left are computed as int, so 2000 minutes give 120000 and do
  // not wrap at 16 bits.
  WriteDropFile(d, "DOOR.SYS",
                {"COM" + ComPortNumber(d) + ":",
                 std::to_string(s.connect_speed),
                 "8",
                 std::to_string(s.node),
                 std::to_string(s.locked_speed),
                 "Y",
                 YesNo(s.printer),
                 YesNo(ScrollLockOn(d)),
                 "N",
                 u.Name(),
                 u.City(),
                 u.VoicePhone(),
                 u.DataPhone(),
                 "",
                 std::to_string(u.Security()),
                 std::to_string(u.Calls()),
                 u.LastDate(),
                 std::to_string(s.minutes_left * 60),
                 std::to_string(s.minutes_left),
                 s.PlainText() ? "NG" : "GR",
                 std::to_string(u.ScreenLength()),
                 "N",
                 "",
                 "",
                 u.SubscriptionDate(),
                 std::to_string(s.exit_info.UserRecordNumber()),
                 protocol == 0 ? "" : std::string(1, static_cast<char>(protocol)),
                 std::to_string(u.Uploads()),
                 std::to_string(u.Downloads()),
                 std::to_string(u.TodayKb()),
                 std::to_string(s.exit_info.DownloadLimit()),
                 u.BirthDate(),
                 s.message_base_dir,
                 s.message_base_dir,
                 s.config.SysopName(),
                 u.Handle(),
                 s.next_event.StartTime(),
                 YesNo(s.error_free),
                 "N",
                 "Y",
                 std::to_string(s.config.DefaultColour()),
                 "0",
                 "",
                 s.exit_info.LoginTime(),
                 u.LastTime(),
                 "32768",
                 "0",
                 std::to_string(u.UploadsKb()),
                 std::to_string(u.DownloadsKb()),
                 u.Comment(),
                 "0",
                 std::to_string(u.MessagesPosted())});
}

void WriteUserDoes(Door& d, std::string_view activity_line) {
  if (d.session.local_mode) return;
  std::string text = std::string(activity_line) + "\r\n";
  // CR LF counts towards the 70: a line of 68 characters keeps both, a longer one loses one or
  // both. The minimum keeps resize from padding a short text with zero bytes.
  text.resize(std::min<size_t>(text.size(), 70));
  // Other nodes read it at any moment: they see the old line or the new one.
  const int error = d.host.files->Rewrite(UserDoesName(d), text);
  // Only a write error takes this way out; the other results, success included, are passed to
  // ReportFileError.
  if (error == dos_error::kWriteError) RunTimeError(d, error);
  ReportFileError(d, UserDoesName(d), error, 0);
}

// A local session leaves the node's activity file alone: it may be a live caller's.
void DeleteUserDoes(Door& d) {
  if (d.session.local_mode) return;
  const std::string name = UserDoesName(d);
  // With no file there is nothing to retry, and the return here saves the waits of up to 20 ticks.
  if (!FileExists(d, name)) return;
  constexpr int kTries = 20;
  for (int tries = 0; tries < kTries; ++tries) {
    int error = d.host.files->Remove(name);
    // The wait comes before the result is checked, so a successful removal takes a tick as well.
    // After the last failed try the file stays and nothing is reported.
    DelayTicks(d, 1);
    if (error == 0) return;
  }
}

}  // namespace veluna
