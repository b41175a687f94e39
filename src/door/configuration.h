#pragma once
// Reading the door's configuration file VELUNA!.CTL into Door::config.
#include <string>
#include <string_view>

#include "door/page_config.h"

namespace veluna {

struct Door;

// The configuration file: the program directory followed by "VELUNA!.CTL".
std::string ConfigurationPath(const Door& d);

// Reads the key lines of the named section (given in capitals) into d.config. Ends the door with
// exit code 1 when the file cannot be opened; a missing section leaves d.config as it was.
void ReadConfiguration(Door& d, std::string_view section);

// Value parsers. A number above the field's range is taken as the field's maximum.
ColourSet ParseColourSet(std::string_view value);   // background, punct, digits, caps, small, high
ColourPair ParseColourPair(std::string_view value);  // background first
ScreenPosition ParsePosition(std::string_view value);  // column first

}  // namespace veluna
