// Compiling the fitness record headers here keeps each of them self-contained.
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"
