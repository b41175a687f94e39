#include "door/page_notify.h"

#include <string>
#include <system_error>
#include <vector>

#include "door_context.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "runner/command_line.h"
#include "session/system_log.h"

namespace veluna {

namespace {

// The caller typed it: no character in it may move the sysop's terminal or end a line of a log.
std::string WithoutControlCharacters(std::string_view reason) {
  std::string text;
  for (char c : reason) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) text += c;
  }
  return text;
}

}  // namespace

void NotifyPage(Door& d, std::string_view reason) {
  if (d.host.display->Attached()) return;
  std::vector<std::string> words = SplitAtBlanks(d.host.env->Get("VELUNA_PAGE_NOTIFY").value_or(""));
  if (words.empty()) return;
  std::vector<std::string> args(words.begin() + 1, words.end());
  // "--" ends the program's options, so a reason that begins with "-" is data and no option.
  args.emplace_back("--");
  args.push_back(std::to_string(d.session.node));
  args.push_back(Cp437ToUtf8(WithoutControlCharacters(reason)));  // a program of this system reads UTF-8
  if (int error = StartDetached(words.front(), args, d.host.env->All()); error != 0) {
    WriteSystemLog(d, "! Page notify " + words.front() + " not started: " +
                          std::system_category().message(error));
  }
}

}  // namespace veluna
