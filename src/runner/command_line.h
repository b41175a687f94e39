#pragma once
// The parameter text of a program to run: its separators, its "<" and ">" redirections and its
// argument vector. Nothing here goes through a shell, so no text can become a command.
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace veluna {

// Characters that end a file name: ; , = + " [ ] | < > blank tab. On this host "/" belongs to paths.
bool IsNameSeparator(char c);

// Redirections by DOS or host file name; an empty name leaves the stream alone.
struct Redirections {
  StreamRedirect input, output, error;
};

// "<" input, ">" output, ">>" output appended, an "&" right after either makes it the error
// output; blanks and tabs may follow; the name runs to the next separator. The parameters end
// before the first redirection. False when a redirection cannot be parsed or names a stream twice.
bool SplitRedirections(std::string& parameters, Redirections& redirections);

// The words of a text between blanks and tabs.
std::vector<std::string> SplitAtBlanks(std::string_view text);

}  // namespace veluna
