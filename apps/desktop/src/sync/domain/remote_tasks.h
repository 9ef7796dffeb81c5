// Received tasks and projects written into the local tables. Each applier runs on the transaction of its
// caller (the dispatch of a received document), which has checked that the entity did not change locally, and
// ends by recording the entity's link at the received revision and digest, which removes its outbox rows.
//   auto applied = domain::apply_remote_task(doc, link, conn, scope, header, digest, user_id);
// `link` is the (scope, object id) link read on the transaction, or none. A deleted header is the deletion
// (the document is then ignored); otherwise the document is required.
// Errors: InvalidRemoteObject for a missing document, a revision beyond the signed 64-bit range, a link of
// another kind or an unknown enumerated text (nothing written); Database for any statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/project_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/task_document.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// A deletion soft-deletes the row (updated_at and deleted_at = the header's modification time) when it
// exists, and records the link when one existed; a task never received writes nothing. Otherwise the row is
// inserted or updated from the document: referenced notes and projects become local ids through their links
// (NULL when not received), the user id and the scope are the account's, and a contact set on this device is
// kept (a new row has none).
DomainResult<void> apply_remote_task(const std::optional<TaskDocument>& doc,
                                     const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                     std::string_view account_scope, const SyncHeader& header,
                                     std::string_view plaintext_digest, std::int64_t user_id);

// A deletion removes the row (a real delete; tasks and notes keep their plain project ids) and records the
// link when one existed. Otherwise the row is inserted or updated from the document, icon to icon_emoji.
DomainResult<void> apply_remote_project(const std::optional<ProjectDocument>& doc,
                                        const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                        std::string_view account_scope, const SyncHeader& header,
                                        std::string_view plaintext_digest, std::int64_t user_id);

}  // namespace orlix::sync::domain
