// The fitness records are header-only; compiling them here keeps each header self-contained.
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"
