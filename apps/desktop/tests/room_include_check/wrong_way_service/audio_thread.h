// A service below the rooms that reaches up into the application core: the include check must refuse it.
#pragma once

#include "app/app_state.h"
#include "contracts/watch.h"
