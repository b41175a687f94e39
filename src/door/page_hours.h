#pragma once
// The BBS's page hours per weekday, windows past midnight included.

namespace veluna {

struct Door;

// Is paging allowed now by the BBS configuration's page hours?
bool InsidePageHours(Door& d);

// The page-hours screen: display file, the seven windows Monday to Sunday, the prompt.
void ShowPageHours(Door& d);

}  // namespace veluna
