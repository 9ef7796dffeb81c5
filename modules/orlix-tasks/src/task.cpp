// The task record is header-only; compiling it here keeps the header self-contained.
#include "orlix/tasks/task.h"
