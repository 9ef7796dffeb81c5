// A room file that reaches up into the command layer: the include check must refuse it.
#pragma once

#include <string>

#include "app/app_state.h"
#include "commands/registry.h"
