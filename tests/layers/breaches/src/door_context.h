#pragma once
// The context gathers the state records of every layer.
#include "console/console_state.h"
#include "door/page_config.h"
