// The facts that a note's analysis stated, stored as the user's current knowledge: the confident ones only
// (confidence of at least 0.6), with subject and predicate trimmed and lower-cased so that later statements
// find them. Failures are dropped item by item; the note's enrichment never fails on its facts.
//   store_note_facts(conn, user_id, note_id, analysis.facts);
// Blocks on the database.
#pragma once

#include <cstdint>
#include <span>

#include "orlix/ai/extraction_result.h"
#include "orlix/db/connection.h"
#include "orlix/db/repository/facts.h"

namespace orlix::enrichment {

inline constexpr float kMinFactConfidence = 0.6F;

// Records each fact in order (a later item of one subject and predicate closes the earlier one). Returns the
// number stored.
std::size_t store_note_facts(db::Connection& conn, const db::FactRepository& facts, std::int64_t user_id,
                             std::int64_t note_id, std::span<const ai::FactItem> items);

}  // namespace orlix::enrichment
