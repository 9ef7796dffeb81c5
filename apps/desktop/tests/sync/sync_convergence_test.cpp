// Two devices of one account converge through the fake sync service: each is a whole application core with its
// own database, folders, keyring and lock folder, signed in as the same user, with sync switched on through the
// engine's own steps. What one device makes reaches the other by sync_now on both, field for field; a title
// changed on both becomes one open conflict on the second; the service never sees a plaintext.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/synced_columns.h"
#include "support/synced_note_fixture.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

class SyncConvergenceTest : public TwoSyncDevicesTest {
 protected:
  // A meeting note with its recording, transcription and a tag; a task of the note; and the note's workout,
  // saved through the workout editor's command with one custom exercise.
  void make_on_a() {
    const std::string owner = kOwner;
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = 1,
              .owner = owner,
              .title = "Harbour crane review",
              .transcript = "The harbour crane budget was approved",
              .audio_path = a_->dir.path() / "audio" / "harbour.wav"})) {
      exec(*a_, statement.sql, statement.params);
    }
    for (const auto& statement :
         orlix::testing::tag_and_task_statements(1, owner, a_->handle.state->user().id)) {
      exec(*a_, statement.sql, statement.params);
    }
    ASSERT_TRUE(a_->call("save_note_workout", orlix::testing::quayside_workout_args(1)).starts_with("ok:"));
  }

};

TEST_F(SyncConvergenceTest, WhatOneDeviceMakesReachesTheOtherAndConcurrentTitlesConflictOnTheSecond) {
  switch_on(*a_);
  switch_on(*b_);
  make_on_a();

  auto from_a = sync_now(*a_);
  ASSERT_TRUE(from_a.response.ok);
  EXPECT_EQ(from_a.workout_events_before_reply, 0u) << "pushing changes no local workout";
  auto to_b = sync_now(*b_);
  ASSERT_TRUE(to_b.response.ok);
  auto summary = json::from_text<SyncSummary>(to_b.response.body);
  ASSERT_TRUE(summary);
  EXPECT_GE(summary->pulled, 4u);
  EXPECT_EQ(summary->conflicts, 0u);
  EXPECT_TRUE(summary->fitness_changed);
  EXPECT_EQ(to_b.workout_events_before_reply, 1u);
  EXPECT_EQ(workout_events(*b_), 1u) << "once";

  for (const char* sql : orlix::testing::kSyncedColumnQueries) {
    SCOPED_TRACE(sql);
    const auto on_a = rows(*a_, sql);
    EXPECT_FALSE(on_a.empty());
    EXPECT_EQ(rows(*b_, sql), on_a);
  }

  // The same note renamed on both before either syncs: A's title reaches the service first.
  exec(*a_, "UPDATE notes SET title = 'Crane review (from A)'");
  exec(*b_, "UPDATE notes SET title = 'Crane review (from B)'");
  ASSERT_TRUE(sync_now(*a_).response.ok);
  auto on_b = sync_now(*b_);
  summary = json::from_text<SyncSummary>(on_b.response.body);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->conflicts, 1u);
  EXPECT_EQ(rows(*b_, "SELECT title FROM notes"), std::vector<std::string>{"Crane review (from B)"});
  EXPECT_EQ(rows(*b_, "SELECT kind || '|' || status FROM sync_conflicts"), std::vector<std::string>{"note|open"});
  EXPECT_EQ(rows(*b_, "SELECT COUNT(*) FROM sync_outbox o JOIN sync_entity_links l ON l.object_id = o.object_id "
                      "WHERE l.kind = 'note'"),
            std::vector<std::string>{"0"})
      << "the local change waits in the conflict, not in the outbox";

  ASSERT_TRUE(sync_now(*a_).response.ok);
  EXPECT_EQ(rows(*a_, "SELECT title FROM notes"), std::vector<std::string>{"Crane review (from A)"});
  EXPECT_EQ(rows(*a_, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});

  EXPECT_TRUE(sync_.plaintexts_never_seen({"Harbour crane review", "Crane review (from A)", "Crane review (from B)",
                                           "Summary of Harbour crane review",
                                           "The harbour crane budget was approved", "cranework",
                                           "Order the crane cables", orlix::testing::kQuaysideExercise}));
}

}  // namespace
}  // namespace orlix::sync::testing
