/*
 * Copies a stored dictation row into the entry for the front end, turning the content type and the
 * creation time into text.
 */
#include "records/dictation_entry.h"

#include "records/parsed_text.h"
#include "orlix/db/enum_texts.h"

namespace orlix::records {

// The row is only read, so its texts are copied and the caller can keep using it. The initializers
// must follow the order in which DictationEntry declares its members.
DictationEntry dictation_entry_from(const db::dictation::Model& row) {
  return {.id = row.id,
          .raw_text = row.raw_text,
          .formatted_text = row.formatted_text,
          .content_type = std::string(db::enum_text(row.content_type)),
          .confidence = row.confidence,
          .recipient = row.recipient,
          .subject = row.subject,
          .language = row.language,
          .created_at = utc_instant_text(row.created_at),
          .source_app = row.source_app,
          .source_bundle_id = row.source_bundle_id,
          .pipeline_version = row.pipeline_version,
          .rules_applied = row.rules_applied,
          .model = row.model};
}

}  // namespace orlix::records
