// A room file that includes only what lies below it: the include check must accept it.
#pragma once

#include <string>

#include "app/app_state.h"
#include "records/json_text.h"
