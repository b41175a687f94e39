#include "console/hot_keys.h"

namespace veluna {

std::span<const HotKey> SysopHotKeys() { return {}; }
std::span<const HotKey> GetKeyHotKeys() { return {}; }

}  // namespace veluna
