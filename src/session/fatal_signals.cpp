// The run-time error path for faults the program cannot unwind from: the host's handler can
// only write prepared bytes, so the entry's texts and the node's files are settled here.
#include <string>

#include "platform/signals.h"
#include "session/exit.h"
#include "support/helpers.h"

namespace veluna {

namespace {

std::string HostPath(Door& d, const std::string& name) {
  std::string host;
  return d.host.files->Resolve(name, host) == 0 ? host : std::string();
}

FatalFaultEntry Entry(Door& d, int number) {
  const std::string head = "Program " + d.host.program_path + "\r\n" + "ERROR: " +
                           RunTimeErrorText(number) + " (" + std::to_string(number) + ") at ";
  return {number, head, ".\r\n" + RepeatChar('-', 50) + "\r\n"};
}

}  // namespace

void InstallFatalSignalHandlers(Door& d) {
  const DoorSession& s = d.session;
  FatalSignalPlan plan;
  plan.error_file = HostPath(d, s.system_dir + "BRX!ERR.TXT");
  // The node's files are known once the session has started; before that there are none.
  if (!s.local_mode && s.node != 0) {
    const std::string node = WordToText(s.node);
    for (const char* name : {"USERDOES.", "RAREADY."}) {
      std::string path = HostPath(d, s.semaphore_dir + name + node);
      if (!path.empty()) plan.remove_files.push_back(path);
    }
  }
  plan.memory_fault = Entry(d, 216);
  plan.divide_fault = Entry(d, 200);
  InstallFatalSignalHandler(plan);
}

}  // namespace veluna
