// A lower layer reaching up.
#include "session/exit.h"
#include "support/helpers.h"
