// How the catalogue is made, apart from the process-wide instance, so that tests can build one from their
// own external text and check the decisions on their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/fitness/catalog.h"

namespace orlix::fitness::catalog_build {

inline constexpr std::string_view kLogTarget = "orlix_fitness::catalog";

// The merged, sorted catalogue from the curated list and the external records in `external_json` (a JSON
// array of records). When that text cannot be read the failure is logged and the catalogue holds the curated
// entries alone.
std::vector<CatalogExercise> build_catalog(std::string_view external_json);

// The key of an external record's equipment: trimmed and lower-cased, "e-z curl bar" is "barbell", "body
// only" is "none", spaces become "_"; null stays nothing.
std::optional<std::string> external_equipment_key(const std::optional<std::string>& equipment);

// Whether reconciliation accepts a best score over the runner-up's for a query of `query_characters`.
bool accepts_match(double best, double runner_up, std::size_t query_characters);

// The compiled-in external exercise records (data/exercise_catalogue.json).
extern const std::string_view exercise_catalogue;

}  // namespace orlix::fitness::catalog_build
