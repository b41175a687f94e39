#include "door/door_log.h"

#include <string>

#include "door_context.h"
#include "support/date_time.h"
#include "support/halt.h"

namespace veluna {

void WriteDoorLog(Door& d, std::string_view text) {
  if (d.session.local_mode || d.config.log_file.empty()) return;
  // Opening for appending makes a missing log; a log that cannot be opened is never made anew
  // over what it holds.
  HostFile file;
  if (d.host.files->Open(d.config.log_file, OpenMode::kAppend, file) != 0) return;
  std::string entry = EuropeanDateText(TodayText(d)) + " " + NowText(d) + " " +
                      d.session.user.Name() + " (" + d.session.user.Handle() + ")\r\n";
  entry.append(text);
  entry += "\r\n\r\n";
  // One write: an entry that does not fit on the disk is not there at all.
  if (int error = file.Write(entry.data(), entry.size()); error != 0) RunTimeError(d, error);
}

}  // namespace veluna
