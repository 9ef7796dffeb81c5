// A service below the rooms that includes only its contracts: the include check must accept it.
#pragma once

#include "audio_service/audio_service.h"
#include "contracts/watch.h"
