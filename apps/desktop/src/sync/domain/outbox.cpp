#include "sync/domain/outbox.h"

#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orlix/core/log.h"
#include "orlix/db/paged_writes.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/json/record.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"

namespace orlix::sync::domain {
namespace {

constexpr std::string_view kOutboxLogTarget = "orlix::sync::domain";
// Entities recorded per transaction: a crash undoes at most this many, and the next run records them again.
constexpr std::size_t kEntitiesPerPage = 100;
constexpr std::array kKindOrder{SyncObjectKind::Project, SyncObjectKind::Note, SyncObjectKind::Task,
                                SyncObjectKind::Exercise, SyncObjectKind::Workout};

// One run's shared state: the connection, the account, and how many documents got a new revision.
struct Run {
  db::Connection& conn;
  std::string_view scope;
  std::int64_t user_id;
  const OutboxPreparation& options;
  db::LocalSyncRepository repository;
  db::PagedWrites& pages;
  std::uint64_t changed = 0;
};

// Composes the linked entity and records its revision. A document that cannot be composed is held back as
// refused, as the push holds back one no receiver would take: it is shown as such and waits for nothing, and
// the edit that mends it queues it again. Every other failure ends the run.
DomainResult<void> record_entity(Run& run, db::sync_entity_link::Model link) {
  const std::string kind = link.kind;
  const std::int64_t local_id = link.local_id;
  db::sync_entity_link::Model held = link;
  auto document = compose_document(run.conn, std::move(link), run.scope, run.user_id, *run.options.clock);
  if (!document && document.error().kind() == SyncDomainError::Kind::InvalidRemoteObject) {
    log::warn(kOutboxLogTarget, "Sync document could not be composed; held back as refused kind={} local_id={} reason={}",
              kind, local_id, document.error().to_string());
    if (Status refused = run.repository.hold_back_refused_on(run.conn, held, kInvalidDocumentError); !refused) {
      return database(std::move(refused).error());
    }
    return {};
  }
  if (!document) return std::move(document).error();
  auto recorded =
      record_document_revision(run.conn, run.scope, *document, local_id, *run.options.clock, run.options.seal);
  if (!recorded) return std::move(recorded).error();
  if (*recorded) ++run.changed;
  return {};
}

DomainResult<void> clear_journal_row(Run& run, const db::DirtySyncEntity& row) {
  if (run.options.before_clearing_journal) run.options.before_clearing_journal();
  auto cleared = run.repository.clear_dirty_entity(run.conn, row);
  if (!cleared) return database(std::move(cleared).error());
  return {};
}

// One entity of the scan, recorded, and its journal row gone in the same transaction: an edit made before
// is in what was recorded, one made after leaves a new row. Without this the
// scan cleared only the rows it had listed (one page), and the runs after it composed every other entity
// again, a page a run.
DomainResult<void> scan_entity(Run& run, std::string_view kind, std::int64_t id) {
  auto link = require_entity_link(run.conn, run.scope, kind, id);
  if (!link) return std::move(link).error();
  if (auto recorded = record_entity(run, std::move(*link)); !recorded) return recorded;
  if (Status forgotten = run.repository.forget_dirty_entity_on(run.conn, run.scope, kind, id); !forgotten) {
    return database(std::move(forgotten).error());
  }
  return {};
}

// Every entity of the account, kind by kind: links first, then documents, then the deletions of linked
// entities that no longer exist.
DomainResult<void> full_scan(Run& run) {
  std::vector<std::pair<SyncObjectKind, std::vector<std::int64_t>>> entities;
  for (SyncObjectKind kind : kKindOrder) {
    auto ids = rows::account_entity_ids(run.conn, kind, run.scope, run.user_id);
    if (!ids) return database(std::move(ids).error());
    for (std::int64_t id : *ids) {
      auto link = run.repository.ensure_entity_link(run.conn, run.scope, json::enum_name(kind), id);
      if (!link) return database(std::move(link).error());
      if (Status paged = run.pages.unit_done(); !paged) return database(std::move(paged).error());
    }
    entities.emplace_back(kind, std::move(*ids));
  }
  for (const auto& [kind, ids] : entities) {
    for (std::int64_t id : ids) {
      if (auto scanned = scan_entity(run, json::enum_name(kind), id); !scanned) return scanned;
      if (Status paged = run.pages.unit_done(); !paged) return database(std::move(paged).error());
    }
  }
  for (auto& [kind, ids] : entities) {
    auto swept = tombstone_missing_entities(run.conn, run.scope, json::enum_name(kind),
                                            std::unordered_set<std::int64_t>(ids.begin(), ids.end()),
                                            *run.options.clock);
    if (!swept) return std::move(swept).error();
    run.changed += *swept;
  }
  if (Status marked = run.repository.set_state(run.conn, run.scope, kDomainScanStateKey, "true"); !marked) {
    return database(std::move(marked).error());
  }
  return {};
}

// One journal row: an entity never linked is linked only when it is the account's, else its row just goes.
DomainResult<void> journal_row(Run& run, const db::DirtySyncEntity& row) {
  const auto kind = document_kind(row.kind);
  if (!kind) return SyncDomainError(SyncDomainError::Kind::UnsupportedKind);
  auto link = run.repository.find_link_by_local_id(run.conn, run.scope, row.kind, row.local_id);
  if (!link) return database(std::move(link).error());
  if (!*link) {
    auto owned = entity_belongs(run.conn, *kind, row.local_id, run.scope, run.user_id);
    if (!owned) return std::move(owned).error();
    if (!*owned) return clear_journal_row(run, row);
    auto created = run.repository.ensure_entity_link(run.conn, run.scope, row.kind, row.local_id);
    if (!created) return database(std::move(created).error());
    *link = std::move(*created);
  }
  if (auto recorded = record_entity(run, std::move(**link)); !recorded) return recorded;
  return clear_journal_row(run, row);
}

// The run's rows, after the account's first full scan when it is still to be made.
DomainResult<void> prepare_rows(Run& run, const std::vector<db::DirtySyncEntity>& journal, bool scanned) {
  if (!scanned) {
    if (auto done = full_scan(run); !done) return done;
    for (const auto& row : journal) {
      if (auto cleared = clear_journal_row(run, row); !cleared) return cleared;
    }
    return {};
  }
  for (const auto& row : journal) {
    if (auto handled = journal_row(run, row); !handled) return handled;
    if (Status paged = run.pages.unit_done(); !paged) return database(std::move(paged).error());
  }
  return {};
}

}  // namespace

DomainResult<std::uint64_t> prepare_outbox(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                           const OutboxPreparation& options) {
  const db::LocalSyncRepository repository(*options.clock);
  auto journal = repository.list_dirty_entities(conn, account_scope);
  if (!journal) return database(std::move(journal).error());
  auto scanned = repository.get_state(conn, account_scope, kDomainScanStateKey);
  if (!scanned) return database(std::move(scanned).error());

  auto pages = db::PagedWrites::begin(conn, kEntitiesPerPage);
  if (!pages) return database(std::move(pages).error());
  Run run{conn, account_scope, user_id, options, repository, *pages, 0};
  auto prepared = prepare_rows(run, *journal, *scanned == "true");
  // The rows handled before a failure stay recorded, as each would have on its own.
  Status committed = pages->commit();
  if (!prepared) return std::move(prepared).error();
  if (!committed) return database(std::move(committed).error());
  return run.changed;
}

}  // namespace orlix::sync::domain
