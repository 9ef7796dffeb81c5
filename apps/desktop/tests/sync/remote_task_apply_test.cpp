/*
 * Applies remote task and project documents, or deletions that carry none, to the local tables and
 * compares the stored columns as text. Both helpers build a header, run the apply inside
 * in_transaction with the link for the object's id, and return its result. Rows and links persist
 * between calls within a test, so order matters: a project goes in before the task that refers to
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "sync/domain/composed_document.h"
#include "sync/domain/remote_tasks.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;

class RemoteTaskApply : public RemoteApplyTest {
 protected:
  DomainResult<void> task(const std::optional<TaskDocument>& doc, std::uint64_t revision = 1, bool deleted = false) {
    const SyncHeader header = header_for(SyncObjectKind::Task, kTaskId, revision, deleted);
    return in_transaction(kTaskId, [&](const auto& link, db::Connection& c) {
      return apply_remote_task(doc, link, c, kScope, header, digest("task plaintext"), kUser);
    });
  }
  DomainResult<void> project(const std::optional<ProjectDocument>& doc, std::uint64_t revision = 1,
                             bool deleted = false) {
    const SyncHeader header = header_for(SyncObjectKind::Project, kProjectId, revision, deleted);
    return in_transaction(kProjectId, [&](const auto& link, db::Connection& c) {
      return apply_remote_project(doc, link, c, kScope, header, digest("project plaintext"), kUser);
    });
  }
  // The text is spliced into the SELECT, so a whole SQL expression works as well as a column name.
  // There is no WHERE, so the answer is unambiguous only while the table holds one task.
  std::string task_column(std::string_view column) {
    return value("SELECT " + std::string(column) + " AS v FROM tasks");
  }
};

TEST_F(RemoteTaskApply, UnknownStatusWritesNothing) {
  TaskDocument doc = task_document();
  doc.status = "Done";
  auto applied = task(doc);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(count("tasks"), "0");
  EXPECT_EQ(count("sync_entity_links"), "0");
}

TEST_F(RemoteTaskApply, ReferencesResolveThroughLinksAndContactsStayLocal) {
  ASSERT_TRUE(project(project_document()));
  ASSERT_TRUE(task(task_document()));
  EXPECT_EQ(task_column("note_id"), "<null>");  // the note was never received
  // The stored project_id is the local row id found through the link, not the id the document
  // carries.
  EXPECT_EQ(task_column("project_id"), std::to_string(link_of(kProjectId)->local_id));
  EXPECT_EQ(task_column("status || '/' || priority || '/' || review_status || '/' || action_type"),
            "in_progress/medium/auto/task");
  EXPECT_EQ(task_column("contact_id"), "<null>");
  EXPECT_EQ(task_column("owner_key"), std::string(kScope));

  // The contact is set only on this side. Revision 2 must update the same row, title included,
  // without clearing it.
  exec("INSERT INTO contacts (id, user_id, name) VALUES (7, 1, 'Lea')");
  exec("UPDATE tasks SET contact_id = 7");
  TaskDocument again = task_document();
  again.title = "Call Lea back";
  ASSERT_TRUE(task(again, 2));
  EXPECT_EQ(count("tasks"), "1");
  EXPECT_EQ(task_column("contact_id || ' ' || title"), "7 Call Lea back");
  EXPECT_EQ(link_of(kTaskId)->last_synced_revision, 2);
  EXPECT_EQ(link_of(kTaskId)->local_revision, 2);
}

TEST_F(RemoteTaskApply, ActionPayloadTextKeepsItsQuotes) {
  TaskDocument doc = task_document();
  // A bare string is a complete JSON value, so the column holds its serialised form and can be
  // parsed back.
  doc.action_payload = json::Value("call at noon");
  ASSERT_TRUE(task(doc));
  EXPECT_EQ(task_column("action_payload"), "\"call at noon\"");
}

TEST_F(RemoteTaskApply, DeletionsSoftDeleteTasks) {
  ASSERT_TRUE(task(task_document()));
  ASSERT_TRUE(task(std::nullopt, 2, true));
  // In SQL a comparison with NULL gives NULL, so 1 also shows that deleted_at was set.
  EXPECT_EQ(task_column("deleted_at = updated_at"), "1");
  EXPECT_EQ(task_column("title"), "Call Lea");

  // With the row gone but its link left, a deletion still succeeds: it makes no row and moves the
  // link from revision 2 to 3.
  exec("DELETE FROM tasks");
  ASSERT_TRUE(task(std::nullopt, 3, true));
  EXPECT_EQ(count("tasks"), "0");
  EXPECT_EQ(link_of(kTaskId)->last_synced_revision, 3);
}

TEST_F(RemoteTaskApply, ProjectsAreDeletedForReal) {
  // Deleting a project that never arrived leaves no link, so the document below can still come in
  // as revision 1.
  ASSERT_TRUE(project(std::nullopt, 1, true));
  EXPECT_EQ(count("sync_entity_links"), "0");

  ProjectDocument doc = project_document();
  doc.icon = std::nullopt;
  ASSERT_TRUE(project(doc));
  EXPECT_EQ(value("SELECT icon_emoji AS v FROM projects"), "<null>");
  EXPECT_EQ(value("SELECT status || '/' || health || '/' || owner_key AS v FROM projects"),
            "active/green/" + std::string(kScope));
  ASSERT_TRUE(task(task_document()));
  ASSERT_TRUE(project(std::nullopt, 2, true));
  EXPECT_EQ(count("projects"), "0");
  EXPECT_EQ(link_of(kProjectId)->last_synced_revision, 2);
  EXPECT_NE(task_column("project_id"), "<null>");  // plain ids: nothing cascades

  ProjectDocument unknown = project_document();
  unknown.health = "Green";
  auto refused = project(unknown, 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidRemoteObject);
}

}  // namespace
}  // namespace orlix::sync::domain
