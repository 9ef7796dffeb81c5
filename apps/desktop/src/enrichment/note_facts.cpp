/*
 * Turns the fact items of one analysis into rows tied to their source note, one write per item
 * over the caller's connection.
 */
#include "enrichment/note_facts.h"

#include <string>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"

namespace orlix::enrichment {

std::size_t store_note_facts(db::Connection& conn, const db::FactRepository& facts, std::int64_t user_id,
                             std::int64_t note_id, std::span<const ai::FactItem> items) {
  std::size_t stored = 0;
  for (const ai::FactItem& item : items) {
    // An item at exactly 0.6F is kept; one at 0.59 is skipped and not counted.
    if (item.confidence < kMinFactConfidence) continue;
    // Only the lookup keys are normalised, so " Bench Press " becomes "bench press"; the value
    // keeps its case and spacing.
    const db::NewFact fact{
        .source_note_id = note_id,
        .subject = text::to_lowercase(text::trim_white_space(item.subject)),
        .predicate = text::to_lowercase(text::trim_white_space(item.predicate)),
        .value = item.value,
        .source_type = "transcription",
        .confidence = item.confidence,
    };
    // A failed write only leaves the count unchanged, and the items after it are still tried.
    if (facts.record_current_fact(conn, user_id, fact)) ++stored;
  }
  return stored;
}

}  // namespace orlix::enrichment
