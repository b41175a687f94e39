#pragma once
// The BBS's page hours per weekday, windows past midnight included.
#include <string_view>

namespace veluna {

struct Door;

// Minutes since midnight of a "HH:MM" text; a part that is not a number counts as 0.
int PageTimeMinutes(std::string_view time_text);

// Is paging allowed now by the BBS configuration's page hours?
bool InsidePageHours(Door& d);

// The page-hours screen: display file, the seven windows Monday to Sunday, the prompt.
void ShowPageHours(Door& d);

}  // namespace veluna
