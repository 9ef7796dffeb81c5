// Makes the tags linked to a note equal to the tags an analysis proposed for it. Proposals below confidence
// 0.5 count as absent; names are compared as the tags table stores them (trimmed and cut to its length) and
// with A to Z folded to lower case (no other letter), so "Work" and "work " are one tag while "Été" and "été"
// are two. Every link of the note counts, whoever made
// it: a linked tag that the analysis did not propose is removed. Never fails: database problems are logged
// and the rest of the work goes on.
//   auto counts = sync_ai_note_tags(conn, tags, note_id, analysis.tags);
// Blocks on the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "orlix/ai/extraction_result.h"
#include "orlix/db/connection.h"
#include "orlix/db/repository/tags.h"

namespace orlix::enrichment {

inline constexpr float kMinTagConfidence = 0.5F;

struct TagSyncCounts {
  std::size_t linked = 0;
  std::size_t removed = 0;
  friend bool operator==(const TagSyncCounts&, const TagSyncCounts&) = default;
};

// Which note the warnings of a tag sync name: a note ("... while syncing note 7", "... from note 7") or a
// dictation's note ("... for dictation note 7", "... from dictation note 7").
enum class TagSyncNote { Note, DictationNote };

// Removes the stale links first, then finds or creates (colour "#6366f1") and links the missing tags under
// their stored names as first proposed; a tag that two proposals resolve to is linked once.
TagSyncCounts sync_ai_note_tags(db::Connection& conn, const db::TagRepository& tags, std::int64_t note_id,
                                std::span<const ai::Tag> proposed, TagSyncNote named = TagSyncNote::Note);

// Adds the proposed tags (confidence 0.5 or more, a NaN counting as less) that the note lacks and removes none:
// the user's own tags stay. Only the tags linked before the call are compared (as stored, A to Z folded), so
// two proposals "Work" and "work" are both looked up and linked, and a tag both resolve to is linked once. Returns how many links were added; never fails.
std::size_t add_ai_note_tags(db::Connection& conn, const db::TagRepository& tags, std::int64_t note_id,
                             std::span<const ai::Tag> proposed);

}  // namespace orlix::enrichment
