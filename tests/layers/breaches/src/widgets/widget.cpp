// A folder without a rank.
#include "support/helpers.h"
