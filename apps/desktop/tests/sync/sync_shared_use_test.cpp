// Two devices of one account used as a person with two computers uses them, through the fake sync service:
// both make objects that meet a unique rule of the other's database, a note's project arrives a page after
// the note, and many received notes stand before one local edit. Every run answers, both devices end with the
// same rows, and nothing either side made is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/synced_note_fixture.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {


enum class UniqueRule { ProjectName, WorkoutOfNote, TagName, CatalogueExercise };

struct UniqueRuleCase {
  const char* name;
  UniqueRule rule;
  // Rows both devices must hold alike, and the number of them.
  const char* query;
  std::size_t rows;
};

class SyncSharedUseTest : public TwoSyncDevicesTest {
 protected:
  static std::int64_t user_of(TestApp& device) { return device.handle.state->user().id; }

  static void make_notes(TestApp& device, std::int64_t first, std::int64_t count) {
    for (std::int64_t id = first; id < first + count; ++id) make_note(device, id, "Note " + std::to_string(id));
  }
  static std::string one(TestApp& device, std::string_view sql) {
    const auto found = rows(device, sql);
    return found.size() == 1 ? found.front() : "rows: " + std::to_string(found.size());
  }
  // The changes waiting on the device: its outbox rows and its journal rows.
  static std::uint64_t unsent(TestApp& device) {
    return std::stoull(one(device, "SELECT (SELECT COUNT(*) FROM sync_outbox) + "
                                   "(SELECT COUNT(*) FROM sync_dirty_entities)"));
  }
};

// A note whose project comes a page later on the same pull: the note gets its project when the project
// arrives, and no device pushes the note back without it.
TEST_F(SyncSharedUseTest, ANotesProjectOnALaterPageStaysOnBothDevices) {
  switch_on(*a_);
  switch_on(*b_);
  make_note(*a_, 1, "Seed");
  synced(*a_);
  synced(*b_);

  exec(*a_, "INSERT INTO projects (user_id, owner_key, name, created_at, updated_at) VALUES (?, ?, 'Harbour', "
            "'2023-11-10T09:00:00+00:00', '2023-11-10T09:00:00+00:00')",
       {db::SqlValue(user_of(*a_)), db::SqlValue(std::string(kOwner))});
  make_note(*a_, 2, "Crane review");
  exec(*a_, "UPDATE notes SET project_id = (SELECT id FROM projects) WHERE id = 2");
  make_notes(*a_, 3, 150);
  synced(*a_);
  exec(*a_, "UPDATE projects SET name = 'Harbour works', updated_at = '2023-11-11T09:00:00+00:00'");
  synced(*a_);

  const auto pulled = synced(*b_);
  EXPECT_EQ(pulled.pulled, 152u);
  EXPECT_EQ(
      one(*b_, "SELECT p.name FROM notes n JOIN projects p ON p.id = n.project_id WHERE n.title = 'Crane review'"),
      "Harbour works");
  EXPECT_EQ(synced(*b_).pushed, 0u) << "nothing of what arrived goes back";
  synced(*a_);
  for (TestApp* device : {a_.get(), b_.get()}) {
    EXPECT_EQ(one(*device, "SELECT COALESCE(p.name, 'none') FROM notes n LEFT JOIN projects p ON p.id = n.project_id "
                           "WHERE n.title = 'Crane review'"),
              "Harbour works");
    EXPECT_EQ(one(*device, "SELECT COUNT(*) FROM sync_unresolved_references"), "0");
  }
}

// After a bootstrap of 2,000 notes the device's own edit goes out on its next run, and while changes wait
// (prepared or not) the summary never says none do.
TEST_F(SyncSharedUseTest, AfterABootstrapOfManyNotesOneLocalEditGoesOutOnTheNextRun) {
  switch_on(*a_);
  switch_on(*b_);
  synced(*a_);  // the first run composes every object; what follows goes through the journal
  make_notes(*a_, 1, 2000);
  for (int run = 0; run < 10 && unsent(*a_) > 0; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto summary = synced(*a_);
    EXPECT_EQ(summary.pending, unsent(*a_));
  }
  ASSERT_EQ(unsent(*a_), 0u);

  for (int run = 0; run < 10 && one(*b_, "SELECT COUNT(*) FROM notes") != "2000"; ++run) synced(*b_);
  ASSERT_EQ(one(*b_, "SELECT COUNT(*) FROM notes"), "2000");
  EXPECT_EQ(unsent(*b_), 0u) << "what arrived leaves nothing to push";

  exec(*b_, "UPDATE notes SET title = 'Edited on B' WHERE id = (SELECT MAX(id) FROM notes)");
  const auto summary = synced(*b_);
  EXPECT_EQ(summary.pushed, 1u);
  EXPECT_EQ(summary.pending, 0u);
  synced(*a_);
  EXPECT_EQ(one(*a_, "SELECT COUNT(*) FROM notes WHERE title = 'Edited on B'"), "1");
}

class SyncUniqueRuleTest : public SyncSharedUseTest, public ::testing::WithParamInterface<UniqueRuleCase> {
 protected:
  // The device's workout of its note `note_id`, saved through the workout editor with `exercise`.
  void save_workout(TestApp& device, std::int64_t note_id, const std::string& exercise) {
    const std::string args = R"({"input":{"note_id":)" + std::to_string(note_id) +
                             R"(,"workout_date":"2023-11-10","duration_minutes":30,"exercises":[{"name":")" +
                             exercise + R"(","sets":2,"reps":12,"weight_kg":20}],"blocks":[]}})";
    ASSERT_TRUE(device.call("save_note_workout", args).starts_with("ok:"));
  }

  // What device `device` (A or B) makes on its own before either syncs again.
  void make(TestApp& device, const std::string& which) {
    switch (GetParam().rule) {
      case UniqueRule::ProjectName:
        exec(device,
             "INSERT INTO projects (user_id, owner_key, name, description, created_at, updated_at) "
             "VALUES (?, ?, 'Errands', ?, '2023-11-10T09:00:00+00:00', '2023-11-10T09:00:00+00:00')",
             {db::SqlValue(user_of(device)), db::SqlValue(std::string(kOwner)), db::SqlValue("made on " + which)});
        break;
      case UniqueRule::WorkoutOfNote: {
        const auto note = rows(device, "SELECT id FROM notes");
        ASSERT_EQ(note.size(), 1u);
        save_workout(device, std::stoll(note.front()), exercise_of(which));
        break;
      }
      case UniqueRule::TagName:
        make_note(device, 1, "Crane review on " + which);
        exec(device, "INSERT INTO tags (name, color, created_at) VALUES ('cranework', '#123456', "
                     "'2023-11-10T09:00:00+00:00')");
        exec(device, "INSERT INTO note_tags (note_id, tag_id) SELECT 1, id FROM tags WHERE name = 'cranework'");
        break;
      case UniqueRule::CatalogueExercise:
        make_note(device, 1, "Leg day on " + which);
        save_workout(device, 1, "Squat");
        break;
    }
  }
  static std::string exercise_of(const std::string& which) { return "Sandbag carry " + which; }
};

TEST_P(SyncUniqueRuleTest, BothDevicesKeepWhatEachMadeAndEndAlike) {
  const UniqueRuleCase& c = GetParam();
  switch_on(*a_);
  switch_on(*b_);
  if (c.rule == UniqueRule::WorkoutOfNote) {
    // One note both devices hold, which each then gives a workout of its own.
    make_note(*a_, 1, "Harbour crane review");
    synced(*a_);
    synced(*b_);
  }
  make(*a_, "A");
  make(*b_, "B");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    synced(*a_);
    synced(*b_);
  }
  const auto on_a = rows(*a_, c.query);
  EXPECT_EQ(on_a.size(), c.rows) << ::testing::PrintToString(on_a);
  EXPECT_EQ(rows(*b_, c.query), on_a);
  for (TestApp* device : {a_.get(), b_.get()}) {
    // Saving a workout also writes its note's metadata, so a note given a workout on both may conflict as any
    // note edited on both does; the objects under the unique rules never do.
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_conflicts WHERE kind <> 'note'"), std::vector<std::string>{"0"});
  }
}

constexpr UniqueRuleCase kUniqueRuleCases[] = {
    // The project whose sync id sorts later takes the suffix on both devices; each keeps its description.
    {"ProjectName", UniqueRule::ProjectName,
     "SELECT p.name || '|' || p.description || '|' || l.object_id FROM projects p "
     "JOIN sync_entity_links l ON l.kind = 'project' AND l.local_id = p.id ORDER BY p.name",
     2},
    // The workout whose sync id sorts later lets go of the note; both keep their sets.
    {"WorkoutOfNote", UniqueRule::WorkoutOfNote,
     "SELECT l.object_id || '|' || (w.note_id IS NOT NULL) || '|' || "
     "(SELECT COUNT(*) FROM workout_sets s WHERE s.session_id = w.id) || '|' || "
     "(SELECT group_concat(DISTINCT e.name) FROM workout_sets s JOIN exercises e ON e.id = s.exercise_id "
     "WHERE s.session_id = w.id) FROM workout_sessions w "
     "JOIN sync_entity_links l ON l.kind = 'workout' AND l.local_id = w.id ORDER BY 1",
     2},
    {"TagName", UniqueRule::TagName,
     "SELECT n.title || '|' || t.name FROM notes n JOIN note_tags nt ON nt.note_id = n.id "
     "JOIN tags t ON t.id = nt.tag_id ORDER BY n.title",
     2},
    {"CatalogueExercise", UniqueRule::CatalogueExercise,
     "SELECT n.title || '|' || e.name || '|' || COALESCE(e.catalog_id, '-') || '|' || COUNT(*) FROM workout_sessions w "
     "JOIN notes n ON n.id = w.note_id JOIN workout_sets s ON s.session_id = w.id "
     "JOIN exercises e ON e.id = s.exercise_id GROUP BY w.id ORDER BY n.title",
     2},
};

INSTANTIATE_TEST_SUITE_P(Rules, SyncUniqueRuleTest, ::testing::ValuesIn(kUniqueRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
