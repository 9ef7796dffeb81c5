// Outbox preparation: the dirty journal becomes outbox rows. For each journal row of the account (at most 500
// a run, in kind order project, note, task, exercise, workout) the entity's current document is composed; a
// digest that differs from the last one recorded raises the entity's revision and queues it, and the journal
// row goes unless the entity changed again meanwhile. The first run of an account composes every entity of
// the account instead (the full scan), gives linked entities that no longer exist their deletion, and then
// marks the scan done ("domain_scan_initialized_v1" = "true").
//   auto changed = domain::prepare_outbox(conn, owner_key, user_id);   // documents whose revision changed
// An entity whose document cannot be composed (a set whose exercise row is gone) is held back as refused with
// one warning naming its kind, local id and reason: queued at a revision of its own marked failed
// "invalid_document", as the push marks a document no receiver would take, and its journal row goes. So one
// broken row never stops the account's sync, nor keeps what is left to send above the refused documents. A database error ends the run; the work done before stays. A journal row of a kind with no
// document ends the run with UnsupportedKind and stays. Runs on the caller's connection, which must not be
// inside a transaction: the run writes a hundred entities per transaction, and a crash undoes at most the
// open one, whose entities the next run records again.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

inline constexpr std::string_view kDomainScanStateKey = "domain_scan_initialized_v1";
// The error of an outbox row held back because no receiver would take its document, or none can be composed.
inline constexpr std::string_view kInvalidDocumentError = "invalid_document";

struct OutboxPreparation {
  const time::Clock* clock = &time::system_clock();
  // Called before each journal row is cleared, after its document is recorded; tests edit rows here.
  std::function<void()> before_clearing_journal;
  // When set, each document given a new revision is sealed as it is queued (record_document_revision).
  DocumentSealer seal;
};

DomainResult<std::uint64_t> prepare_outbox(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                           const OutboxPreparation& options = {});

}  // namespace orlix::sync::domain
