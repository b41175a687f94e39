#include "door/page_notify.h"

#include <string>
#include <system_error>
#include <vector>

#include "door_context.h"
#include "platform/process.h"
#include "runner/command_line.h"
#include "session/system_log.h"

namespace veluna {

void NotifyPage(Door& d, std::string_view reason) {
  if (d.host.display->Attached()) return;
  std::vector<std::string> words = SplitAtBlanks(d.host.env->Get("VELUNA_PAGE_NOTIFY").value_or(""));
  if (words.empty()) return;
  std::vector<std::string> args(words.begin() + 1, words.end());
  args.push_back(std::to_string(d.session.node));
  args.emplace_back(reason);
  if (int error = StartDetached(words.front(), args, d.host.env->All()); error != 0) {
    WriteSystemLog(d, "! Page notify " + words.front() + " not started: " +
                          std::system_category().message(error));
  }
}

}  // namespace veluna
