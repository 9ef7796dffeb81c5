// A room file that reaches up into the command layer, for its dispatcher and to build a reply (a CommandError)
// instead of failing with its own kind: the include check must refuse both.
#pragma once

#include <string>

#include "app/app_state.h"
#include "commands/registry.h"
#include "commands/reply.h"
