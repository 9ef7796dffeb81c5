#include "orlix/db/repository/dictations.h"

#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

// Stored times are RFC 3339 texts written by the application, which order as text like the instants they
// name, so the cutoff is compared as text.
constexpr std::string_view kFindRecentRepeat =
    "SELECT dictations.* FROM dictations WHERE dictations.owner_key = ? AND dictations.content_hash = ? "
    "AND dictations.created_at >= ? LIMIT 1";

}  // namespace

Result<dictation::Model> DictationRepository::save(Connection& conn, std::string_view owner_key,
                                                   const NewDictation& dictation) const {
  if (dictation.content_hash) {
    const time::Timestamp cutoff = clock_->now() - kRepeatWindow;
    auto row = detail::query_first(conn, kFindRecentRepeat,
                                   {std::string(owner_key), *dictation.content_hash, format_stored_date_time(cutoff)});
    if (!row) return std::move(row).error();
    if (*row) return dictation::kMapping.read(**row);
  }
  ChangeSet changes = dictation::kMapping.new_change_set();
  changes.set("raw_text", dictation.raw_text);
  changes.set("formatted_text", dictation.formatted_text);
  changes.set("content_type", content_type_from_string(dictation.content_type));
  changes.set("confidence", dictation.confidence);
  changes.set("recipient", dictation.recipient);
  changes.set("subject", dictation.subject);
  changes.set("language", dictation.language);
  changes.set("content_hash", dictation.content_hash);
  changes.set("source_app", dictation.source_app);
  changes.set("source_bundle_id", dictation.source_bundle_id);
  changes.set("pipeline_version", dictation.pipeline_version);
  changes.set("rules_applied", dictation.rules_applied);
  changes.set("model", dictation.model);
  changes.set("owner_key", owner_key);
  changes.set("created_at", clock_->now());
  return dictation::kMapping.insert(conn, changes);
}

}  // namespace orlix::db
