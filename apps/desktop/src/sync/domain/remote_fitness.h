// Received workouts and exercises written into the local tables, on the transaction of their caller (the
// dispatch of a received document), which has checked that the entity did not change locally and, for a
// workout, holds the personal-record lock.
//   auto applied = domain::apply_remote_workout(doc, link, conn, scope, header, digest, user_id);
// A workout always ends holding exactly the sets of the document that are not deleted, as new rows whose
// links follow them; the account's personal records are all cleared, to be rebuilt by the caller. Catalogue
// exercises are shared rows found by catalogue id or name and are never linked; custom exercises belong to the
// account and carry links of kind "exercise".
// Errors: InvalidRemoteObject for a missing document, a revision beyond the signed 64-bit range, a link of
// another kind, an unknown sport on an update, an exercise breaking its rules or a set naming a custom
// exercise this device has not received (nothing of the workout written); Database for any statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/exercise_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/workout_document.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// A deletion removes the session, its sets and their personal records, and records the link when one existed
// (the sets' links stay). Otherwise the session is inserted or updated from the document (a new one with an
// unknown or absent sport is "mixed"; an update keeps its sport when none is sent) and its sets replaced.
DomainResult<void> apply_remote_workout(const std::optional<WorkoutDocument>& doc,
                                        const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                        std::string_view account_scope, const SyncHeader& header,
                                        std::string_view plaintext_digest, std::int64_t user_id);

// A custom exercise sent as an object of its own. A deletion removes the row unless a set still uses it and
// records the link; otherwise the exercise is applied in document mode. Either way the link ends at the
// header's revision and digest.
DomainResult<void> apply_remote_exercise_document(const std::optional<ExerciseDocument>& doc,
                                                  const std::optional<db::sync_entity_link::Model>& link,
                                                  db::Connection& conn, std::string_view account_scope,
                                                  const SyncHeader& header, std::string_view plaintext_digest,
                                                  std::int64_t user_id);

enum class ExerciseApplyMode {
  Document,   // the exercise's own document: a custom exercise is created, or updated above its last revision
  Reference,  // the exercise named by a set: a custom exercise must already be here and is never changed
};

// The local exercise row of `exercise`, found, created or brought up to date as `mode` says; `revision` is the
// header's, used in document mode only. A catalogue exercise known to the catalogue takes the entry's name,
// category and equipment and lives in the shared row (a shared row of that name without a catalogue id is
// given it); one unknown here gets a row of the account, once.
DomainResult<std::int64_t> apply_remote_exercise(const ExerciseDocument& exercise, db::Connection& conn,
                                                 std::string_view account_scope, std::int64_t user_id,
                                                 std::int64_t revision, ExerciseApplyMode mode);

}  // namespace orlix::sync::domain
