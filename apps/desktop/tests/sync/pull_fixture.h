// What the pull and bootstrap tests share: a registered device of user_1 at key epoch 1 with the sealing key of
// SyncPageBuilder, a sending device's projects and tasks put in the fake's feed (or in a page the fake is
// scripted to answer), and readings of the local tables and of the requests sent.
//   feed_tasks(249);  feed_project();               // cursors 1..250
//   auto pulled = engine::pull_remote_changes(context(), key(), 7, 1);
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/json/convert.h"
#include "support/sync_page_builder.h"
#include "sync/engine/remote_pull.h"
#include "sync/remote_document_fixtures.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {

// The id of the `n`-th object a test makes.
inline std::string object_id(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "0190a0b0-0000-7000-8000-1%011d", n);
  return id;
}

class PullTest : public SyncEngineTest {
 protected:
  PullTest() {
    context_.emplace(open_context());
    sync_.add_device(kServiceAccount, {.device_id = context_->device_id,
                                       .public_key = context_->client.identity()->signing_key.public_key()});
    sync_.set_key_epoch(kServiceAccount, 1, commitment_of(key(), 1));
  }

  engine::SyncContext& context() { return *context_; }
  const RootKey& key() const { return builder_.root_key(); }

  // A task without note, in the fixed project, titled by its number.
  CursorEnvelope task_change(int n, std::int64_t cursor) const {
    TaskDocument task = task_document();
    task.sync_id = object_id(n);
    task.note_sync_id.reset();
    task.title = "Task " + std::to_string(n);
    return {cursor, builder_.seal(header_for(SyncObjectKind::Task, task.sync_id), json::to_text(task))};
  }
  CursorEnvelope project_change(std::int64_t cursor) const {
    return {cursor, builder_.seal(header_for(SyncObjectKind::Project, kProjectId), json::to_text(project_document()))};
  }
  // Tasks numbered from the feed's next object on, each at the next cursor of the fake's feed.
  void feed_tasks(int count) {
    for (int i = 0; i < count; ++i) sync_.append_change(kServiceAccount, task_change(++fed_, 0).envelope);
  }
  void feed_project() {
    ++fed_;
    sync_.append_change(kServiceAccount, project_change(0).envelope);
  }

  // A reply of the fake's pull route.
  static net::testing::TestHttpReply page_reply(const std::vector<CursorEnvelope>& changes, std::int64_t next_cursor,
                                                bool has_more) {
    return json_reply(200, json::to_text(PullResponse{1, changes, next_cursor, has_more}));
  }

  std::string scalar(std::string_view sql) {
    auto conn = db().acquire();
    auto row = db::query_first_row(**conn, sql, {});
    if (!row || !*row) return "?";
    const db::SqlValue& v = (**row).values().at(0);
    if (v.is_null()) return "NULL";
    return v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer()) : v.as_text();
  }
  std::string tasks() { return scalar("SELECT COUNT(*) FROM tasks"); }

  // The bodies of the requests sent to `path`, in order.
  std::vector<std::string> bodies_to(std::string_view path) const {
    std::vector<std::string> out;
    for (const auto& r : sync_.requests()) {
      if (r.method == "POST" && r.path == "/api/v1/sync" + std::string(path)) out.push_back(r.body);
    }
    return out;
  }
  // The afterCursor of every pull request, in order.
  std::vector<std::int64_t> pulled_after() const {
    std::vector<std::int64_t> out;
    for (const auto& body : bodies_to("/pull")) out.push_back(json::from_text<PullRequest>(body)->after_cursor);
    return out;
  }
  // The cursor of every acknowledgement, in order.
  std::vector<std::int64_t> acknowledged() const {
    std::vector<std::int64_t> out;
    for (const auto& body : bodies_to("/ack")) out.push_back(json::from_text<SyncAckRequest>(body)->cursor);
    return out;
  }

  orlix::testing::SyncPageBuilder builder_;
  int fed_ = 0;
  std::optional<engine::SyncContext> context_;
};

}  // namespace orlix::sync::testing
