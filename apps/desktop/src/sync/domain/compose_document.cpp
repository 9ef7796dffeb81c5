/*
 * Turns a sync link into the document of the entity it points to. The link's kind text selects the
 * table, the row found there selects the composer by its type, and a row that is missing or not
 * this account's yields a deletion instead. The ownership query applies the same row test without
 * composing anything.
 */
#include <utility>

#include "orlix/json/record.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/ownership.h"

namespace orlix::sync::domain {

DomainResult<ComposedDocument> compose_document(db::Connection& conn, db::sync_entity_link::Model link,
                                                std::string_view scope, std::int64_t user_id,
                                                const time::Clock& clock) {
  const auto kind = document_kind(link.kind);
  if (!kind) return SyncDomainError(SyncDomainError::Kind::UnsupportedKind);
  return with_entity_row(conn, *kind, link.local_id, [&](const auto& row) -> DomainResult<ComposedDocument> {
    // The empty check comes first because belongs reads through the row. A row of another account
    // is treated just like a missing one.
    if (!row || !belongs(*row, scope, user_id)) return tombstone(link, *kind);
    using Row = std::remove_cvref_t<decltype(*row)>;
    // The lambda is instantiated once per row type, so the choice is made at compile time; with a
    // plain if, each composer would have to accept every row type.
    if constexpr (std::is_same_v<Row, db::project::Model>) {
      return compose_project(*row, link);
    } else if constexpr (std::is_same_v<Row, db::note::Model>) {
      return compose_note(conn, *row, link, scope);
    } else if constexpr (std::is_same_v<Row, tasks::task::Model>) {
      return compose_task(conn, *row, link, scope);
    } else if constexpr (std::is_same_v<Row, fitness::workout_session::Model>) {
      return compose_workout(conn, *row, link, scope);
    } else {
      return compose_exercise(*row, link, clock);
    }
  });
}

DomainResult<bool> entity_belongs(db::Connection& conn, SyncObjectKind kind, std::int64_t local_id,
                                  std::string_view scope, std::int64_t user_id) {
  return with_entity_row(conn, kind, local_id, [&](const auto& row) -> DomainResult<bool> {
    return row.has_value() && belongs(*row, scope, user_id);
  });
}

std::optional<SyncObjectKind> document_kind(std::string_view kind_text) {
  const auto kind = json::enum_from_name<SyncObjectKind>(kind_text);
  // Relies on the declaration order of SyncObjectKind: a kind declared after Exercise counts as
  // having no document, as does unknown text.
  if (!kind || *kind > SyncObjectKind::Exercise) return std::nullopt;
  return kind;
}

}  // namespace orlix::sync::domain
