#pragma once
// State of the sysop console: status area, hot keys, chat.
namespace veluna {

struct ConsoleState {
};

}  // namespace veluna
