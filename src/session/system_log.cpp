#include "session/system_log.h"

#include "support/date_time.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxMessage = 80;
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string LogFileName(const DoorSession& s) {
  std::string name = s.config.LogFileName().substr(0, kMaxFileName);
  const std::string node = WordToText(s.node);
  for (size_t at = name.find("*N"); at != std::string::npos; at = name.find("*N", at)) {
    name.replace(at, 2, node);
  }
  return name;
}

std::string LogLine(Door& d, std::string_view message) {
  if (message.empty()) return "\r\n";
  std::string line = "> ";
  if (d.session.config.ShortLogStyle()) {
    line += NowText(d) + "  ";
  } else {
    const LocalTime now = d.host.clock->Now();
    line += TwoDigitText(static_cast<uint16_t>(now.day)) + "-" + kMonths[(now.month - 1) % 12] +
            " " + NowText(d) + " RA" + TwoDigitText(d.session.node) + " ";
  }
  line += message.substr(0, kMaxMessage);
  return line + "\r\n";
}

}  // namespace

void WriteSystemLog(Door& d, std::string_view message) {
  if (!d.session.log_enabled || d.session.local_mode) return;
  const std::string name = LogFileName(d.session);
  HostFile file;
  int error = name.empty() ? dos_error::kFileNotFound : d.host.files->Open(name, OpenMode::kAppend, file);
  if (error != 0) {
    // The same failure at every line would only repeat itself.
    if (d.session.log_failure_shown) return;
    d.session.log_failure_shown = true;
    if (name.empty()) return ReportError(d, error, "CONFIG.RA NAMES NO SYSTEM LOG", 0);
    return ReportFileError(d, name, error, 0);
  }
  // Appending lets every node write the shared log without a lock: one write per line, and a
  // line that does not fit on the disk is not there at all.
  const std::string line = LogLine(d, message);
  if (error = file.Write(line.data(), line.size()); error != 0) RunTimeError(d, error);
}

}  // namespace veluna
