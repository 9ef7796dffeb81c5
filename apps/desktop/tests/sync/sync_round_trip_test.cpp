// Composing on one device and applying on another are inverses: the second device composes the very bytes the
// first one sent, so its outbox has nothing to send back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/json/convert.h"
#include "sync/domain/apply_envelope.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/outbox.h"
#include "sync/remote_document_fixtures.h"
#include "sync/sync_domain_fixture.h"
#include "support/sync_page_builder.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;

// Two migrated in-memory databases play the two devices: conn() is seeded by seed_sender(), while
// receiver() gets its objects through apply_remote_envelope. Each test composes documents from the
// first, packs them into a page with a revision and a cursor, and applies that page under the
// page's own root key. It then finds the received object by its object id and composes it again
// from the second database. Comparing the plaintexts covers whatever the composers write, without
// a list of columns to keep up to date.
class SyncRoundTrip : public SyncDomainTest {
 protected:
  // The connection is optional because it exists only from here on. A fatal failure in SetUp makes
  // GoogleTest skip the test body, so receiver() is not dereferenced while empty.
  void SetUp() override {
    SyncDomainTest::SetUp();
    auto other = db::testing::migrated_memory_copy();
    ASSERT_TRUE(other) << other.error().to_string();
    receiver_.emplace(std::move(*other));
  }
  db::Connection& receiver() { return *receiver_; }

  // One of every kind on this device: a project; a note with tags, metadata, a transcription and a recording
  // with its uploaded audio; a task naming both; a custom exercise; a workout of a catalogue and a custom set.
  void seed_sender() {
    // Rows go in before the rows that name their ids: project 1 and transcription 201 before the
    // note, the note before the task and the workout.
    project(1);
    recording(101, kScope, std::string(kAssetId), json::to_text(asset_manifest()));
    // 0.75, like the task's 0.5 and the set's 60.5 below, is exact in binary, so no rounding on
    // the way can change the composed bytes.
    exec("INSERT INTO transcriptions (id, recording_id, text, language, provider, confidence, word_timestamps, "
         "owner_key, created_at) VALUES (201, 101, 'Hello there', 'fr', 'cloud', 0.75, '[{\"w\":\"Hello\",\"s\":0}]', "
         "?, ?)",
         {text(kScope), at(kT0)});
    exec("INSERT INTO notes (id, transcription_id, title, summary, note_type, metadata, project_id, owner_key, "
         "content_revision, created_at, updated_at) VALUES (1, 201, 'Weekly sync', 'We met.', 'meeting', "
         "'{\"source\":\"meeting\",\"attendees\":2}', 1, ?, 4, ?, ?)",
         {text(kScope), at(kT0), at(kT0)});
    note_recording(1, 101, 201);
    // The ids run against the alphabet: "work" is 1 and "Planning" is 2, so ordering by id and
    // ordering by name give different lists.
    exec("INSERT INTO tags (id, name, color, created_at) VALUES (1, 'work', '#111111', ?), (2, 'Planning', '#222222', ?)",
         {at(kT0), at(kT0)});
    exec("INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1), (1, 2)");
    exec("INSERT INTO tasks (id, note_id, project_id, user_id, owner_key, title, status, priority, action_type, "
         "action_payload, due_date, confidence, created_at, updated_at) VALUES (1, 1, 1, ?, ?, 'Call Lea', "
         "'in_progress', 'high', 'send_email', '{\"to\":\"lea@example.com\"}', '2026-01-09', 0.5, ?, ?)",
         {db::SqlValue(kUser), text(kScope), at(kT0), at(kT0)});
    exercise(60, true);
    // Exercise 61 carries a catalogue id and is not custom. It gets no document of its own in the
    // tests; only the workout's first set refers to it.
    exec("INSERT INTO exercises (id, name, category, equipment, catalog_id, is_custom, created_at) "
         "VALUES (61, 'Bench Press', 'chest', 'barbell', ?, 0, ?)",
         {text(kCatalogBench), at(kT0)});
    // The values agree with each other: the end is 45 minutes after the start, and 45 * 60 = 2700
    // seconds.
    exec("INSERT INTO workout_sessions (id, user_id, owner_key, name, sport_type, note_id, timezone_id, "
         "utc_offset_minutes, started_at, ended_at, duration_seconds, created_at) "
         "VALUES (1, ?, ?, 'Push day', 'strength', 1, 'Europe/Paris', 60, ?, ?, 2700, ?)",
         {db::SqlValue(kUser), text(kScope), at(kT0), at(kT0 + std::chrono::minutes(45)), at(kT0)});
    // One set has its measures filled and the other has them NULL, so absent values must survive
    // the trip as well as present ones.
    exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, block_index, reps, weight_kg, "
         "heart_rate_avg, is_warmup, created_at) VALUES (301, 1, 61, 1, 1, 8, 60.5, 120, 1, ?), "
         "(302, 1, 60, 2, 2, NULL, NULL, NULL, 0, ?)",
         {at(kT0), at(kT0)});
  }

  // The outer result tells whether the lookup ran, the inner optional whether a link exists. An
  // object that was never received therefore comes back as nullopt, not as a failed lookup.
  std::optional<db::sync_entity_link::Model> received_link(std::string_view object_id) {
    auto link = db::LocalSyncRepository().find_link_by_object_id(receiver(), kScope, object_id);
    EXPECT_TRUE(link);
    return *link;
  }

 private:
  std::optional<db::Connection> receiver_;
};

TEST_F(SyncRoundTrip, ReceiverComposesTheSameBytesAndSendsNothingBack) {
  seed_sender();
  // Dependents come first: the workout names the note and exercise 60, the task names the note and
  // the project, and the note names the project. Applying the page has to resolve references to
  // objects that appear later in it.
  const std::vector<std::pair<std::string_view, std::int64_t>> entities = {
      {"workout", 1}, {"task", 1}, {"exercise", 60}, {"note", 1}, {"project", 1}};
  ::orlix::testing::SyncPageBuilder page;
  std::vector<ComposedDocument> sent;
  std::int64_t cursor = 1;
  for (const auto& [kind, id] : entities) {
    auto composed = compose_document(conn(), link(kind, id), kScope, kUser);
    ASSERT_TRUE(composed) << kind << ": " << composed.error().to_string();
    // The five documents take cursors 1 to 5. This has to come before the move below, which
    // empties the composed document it reads.
    page.add(header_for(composed->kind, composed->object_id, 1), composed->plaintext, cursor++);
    sent.push_back(std::move(*composed));
  }

  auto outcome = apply_remote_envelope(receiver(), kScope, kUser, page.changes(), page.root_key(), 1, true);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // One for each document in the page. The tags, the recording and the catalogue exercise are not
  // entries of their own, so they add nothing to the count.
  EXPECT_EQ(outcome->applied, 5u);
  EXPECT_EQ(outcome->conflicts, 0u);
  EXPECT_TRUE(outcome->fitness_changed);

  for (const ComposedDocument& document : sent) {
    SCOPED_TRACE(json::enum_name(document.kind));
    // The object id is the identity both databases share; the sender's local ids need not hold in
    // the receiver.
    auto link = received_link(document.object_id);
    ASSERT_TRUE(link);
    auto again = compose_document(receiver(), *link, kScope, kUser);
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_EQ(again->plaintext, document.plaintext);
  }
  auto prepared = prepare_outbox(receiver(), kScope, kUser);
  ASSERT_TRUE(prepared) << prepared.error().to_string();
  EXPECT_EQ(*prepared, 0u);
  // The return value above speaks for this call alone; the count also shows that applying the page
  // left no row in the outbox.
  EXPECT_EQ(*db::LocalSyncRepository().count_outbox(receiver(), kScope), 0u);

  // The same page again is known: nothing applied, nothing counted.
  auto repeated = apply_remote_envelope(receiver(), kScope, kUser, page.changes(), page.root_key(), 1, false);
  ASSERT_TRUE(repeated) << repeated.error().to_string();
  EXPECT_EQ(repeated->applied, 0u);
  EXPECT_EQ(repeated->conflicts, 0u);
}

TEST_F(SyncRoundTrip, ALaterRevisionOfAReceivedNoteIsAppliedNotAConflict) {
  seed_sender();
  auto project = compose_document(conn(), link("project", 1), kScope, kUser);
  auto first = compose_document(conn(), link("note", 1), kScope, kUser);
  ASSERT_TRUE(project && first);
  ::orlix::testing::SyncPageBuilder page;
  // The note arrives at cursor 1, ahead of the project it names at cursor 2.
  page.add(header_for(SyncObjectKind::Note, first->object_id, 1), first->plaintext, 1);
  page.add(header_for(SyncObjectKind::Project, project->object_id, 1), project->plaintext, 2);
  ASSERT_TRUE(apply_remote_envelope(receiver(), kScope, kUser, page.changes(), page.root_key(), 1, false));

  // The receiver's own writes left the note in its journal; its content is still what was received.
  exec("UPDATE notes SET title = 'Weekly sync, revised' WHERE id = 1");
  auto second = compose_document(conn(), link("note", 1), kScope, kUser);
  ASSERT_TRUE(second);
  ::orlix::testing::SyncPageBuilder next;
  // Same object, revision 2, at the cursor after the first page's last one.
  next.add(header_for(SyncObjectKind::Note, second->object_id, 2), second->plaintext, 3);
  auto outcome = apply_remote_envelope(receiver(), kScope, kUser, next.changes(), next.root_key(), 1, false);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_EQ(outcome->applied, 1u);
  // Treating the journal entry alone as a local edit would report a conflict here.
  EXPECT_EQ(outcome->conflicts, 0u);
  auto again = compose_document(receiver(), *received_link(second->object_id), kScope, kUser);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->plaintext, second->plaintext);
}

}  // namespace
}  // namespace orlix::sync::domain
