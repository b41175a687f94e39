// The tools sit on top.
#include "door/program_flow.h"
#include "mkbbs/sample_bbs.h"
