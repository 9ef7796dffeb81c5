/*
 * Emits the JSON template code that other test sources link against.
 */
#include "nlohmann_json_instances.h"

// Explicit instantiation definitions may appear only once per program.
ORLIX_NLOHMANN_JSON_INSTANCES()
