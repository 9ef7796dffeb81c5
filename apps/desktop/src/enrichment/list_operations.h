// Carries out the list operations the language model found in a note against the local lists: finds or creates
// the named lists (stored lower-cased) and adds, completes, reopens or deletes items, or clears a list's
// completed items. Operations are applied one by one, without a surrounding transaction.
//   auto applied = apply_list_operations(conn, note_id, std::move(result.operations), config.default_list);
// Blocks on the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "enrichment/enrichment_failure.h"
#include "orlix/ai/list_operations_result.h"
#include "orlix/db/connection.h"

namespace orlix::enrichment {

// The number of operations that changed something, or the first repository error (NotFound or Store), which
// ends the run (earlier operations stay applied). An operation naming no list (`list` absent) uses `default_list`; a
// present but empty name is used as it is. Every operation but a blank create_list leaves its list existing,
// even when its item is missing or not found. Added items record `note_id`.
EnrichmentResult<std::size_t> apply_list_operations(db::Connection& conn, std::optional<std::int64_t> note_id,
                                                    std::vector<ai::ListOperation> operations,
                                                    std::string_view default_list);

}  // namespace orlix::enrichment
