#pragma once
// A page nobody sees on a console: the sysop's own notify program is told of it.
#include <string_view>

namespace veluna {

struct Door;

// Starts VELUNA_PAGE_NOTIFY's program, its words split at blanks, with "--", the node number and
// the reason (its control characters left out) as three further arguments, unless the display is
// attached or the setting is empty. It is not waited for; a program that cannot start is noted in
// the system log.
void NotifyPage(Door& d, std::string_view reason);

}  // namespace veluna
