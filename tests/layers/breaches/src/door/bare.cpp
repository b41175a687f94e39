// A header that names no folder.
#include "helpers.h"
