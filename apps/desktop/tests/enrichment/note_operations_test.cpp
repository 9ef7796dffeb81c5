// List and project operations found in a note, applied on the application's migrated database: the list
// operations' counts and first-error stop, the project operations' thresholds, lookups and the note's link,
// and the enrichment's gate in front of the project detection.
#include <gtest/gtest.h>

#include "enrichment/list_operations.h"
#include "enrichment/project_operations.h"
#include "support/fitness_app_test.h"
#include "orlix/agent/budget.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/db/repository/projects.h"

namespace orlix::enrichment {
namespace {

using namespace std::chrono_literals;
using ai::ListOperation;
using ai::ListOperationAction;
using ai::ProjectOperation;
using ai::ProjectOperationAction;

// The same key is spelled out in the SQL of SetUp, so the note, its transcription and the projects
// share one owner. Change both places together.
constexpr const char* kOperationsOwner = "local:default";

// Fixture with one voice note, id 1, on the application's database. The helpers read rows back as
// short strings, so one comparison covers several columns.
class NoteOperationsTest : public orlix::testing::FitnessAppTest {
 protected:
  // Rows go in parent first: the transcription names recording 1 and the note names transcription
  // 1. The note gets no project_id, which is why the link tests start from 'none'.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence, owner_key)
        VALUES (1, 1, 'transcript', 'local', 1, 'local:default');
      INSERT INTO notes (id, transcription_id, title, owner_key, note_type) VALUES
        (1, 1, 'Voice note', 'local:default', 'voice');
    )sql");
  }
  // Renders a list as text:completed:note_id in sort_order, for example "milk:0:1" for an open
  // item from note 1 and a final "-" where note_id is null. The outer COALESCE turns the null that
  // group_concat gives for no rows into an empty string, so an empty list and a missing one read
  // the same.
  std::string items(std::string_view list) {
    return text("SELECT COALESCE(group_concat(text || ':' || completed || ':' || COALESCE(note_id, '-'), ','), '') "
                "FROM (SELECT list_items.* FROM list_items JOIN lists ON lists.id = list_items.list_id "
                "WHERE lists.name = '" + std::string(list) + "' ORDER BY sort_order)");
  }
  // A failed create is recorded by EXPECT and gives id 0. ASSERT cannot be used here, because it
  // returns from the function without a value.
  std::int64_t project(std::string name, db::ProjectStatus status = db::ProjectStatus::Active) {
    auto created = db::ProjectRepository().create(conn(), 1, kOperationsOwner, {.name = std::move(name), .status = status});
    EXPECT_TRUE(created);
    return created ? created->id : 0;
  }
  std::string project_row(std::int64_t id) {
    return text("SELECT name || '|' || status || '|' || health FROM projects WHERE id = " + std::to_string(id));
  }
  // Gives the id as text, so tests compare it with std::to_string or with another text query;
  // 'none' stands for a null link.
  std::string note_project() { return text("SELECT COALESCE(project_id, 'none') FROM notes WHERE id = 1"); }
  // The confidence passed here belongs to the result as a whole and is separate from the one each
  // operation carries. With no operations and a hint, it drives the hint-only path.
  void apply(std::vector<ProjectOperation> ops, float confidence, std::optional<std::string> hint = std::nullopt) {
    enrichment::apply_project_operations(conn(), kOperationsOwner, 1, 1,
                             ai::ProjectOperationsResult{.operations = std::move(ops), .confidence = confidence,
                                                         .project_hint = std::move(hint)});
  }
};

TEST_F(NoteOperationsTest, ListOperationsCountWhatChanged) {
  auto added = enrichment::apply_list_operations(conn(), 1,
                                     {{.action = ListOperationAction::AddItem, .list = "Errands", .item = "milk",
                                       .list_type = "shopping"},
                                      {.action = ListOperationAction::AddItem, .list = "ERRANDS", .item = "eggs"},
                                      {.action = ListOperationAction::AddItem, .list = "errands", .item = "bread"}},
                                     "Inbox");
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, 3u);
  // Three spellings of the name end in one list, with the items in the order they were added and
  // each tied to note 1.
  EXPECT_EQ(items("errands"), "milk:0:1,eggs:0:1,bread:0:1");
  EXPECT_EQ(text("SELECT list_type FROM lists WHERE name = 'errands'"), "shopping");

  // This INSERT takes its list id from a SELECT, so it adds a row only if a list named groceries
  // is already there. It sets no note_id, hence the "-" expected below.
  exec("INSERT INTO list_items (list_id, text, sort_order) SELECT id, 'two litres of milk', 0 FROM lists "
       "WHERE name = 'groceries';");
  auto done = enrichment::apply_list_operations(
      conn(), 1,
      {{.action = ListOperationAction::CompleteItem, .list = "Groceries", .item = "Milk"},
       {.action = ListOperationAction::CompleteItem, .list = "Spares", .item = "nothing"},  // list made, no item
       {.action = ListOperationAction::CreateList, .list = "  "},                           // blank: skipped
       {.action = ListOperationAction::AddItem, .item = "stamps"},                          // the default list
       {.action = ListOperationAction::AddItem, .list = "", .item = "odd"}},                // an empty name
      "Inbox");
  ASSERT_TRUE(done);
  // The three are the completed milk, the stamps and the odd item. Making the Spares list adds
  // nothing to the count, nor does the blank CreateList.
  EXPECT_EQ(*done, 3u);
  // "Milk" completes "two litres of milk": the match ignores case and accepts part of the text.
  // The item's null note_id stays as it was.
  EXPECT_EQ(items("groceries"), "two litres of milk:1:-");
  EXPECT_EQ(text("SELECT COUNT(*) FROM lists WHERE name = 'spares'"), "1");
  EXPECT_EQ(items("inbox"), "stamps:0:1");
  // An absent list name falls back to the default list, while a present but empty one is used as a
  // name of its own.
  EXPECT_EQ(items(""), "odd:0:1");

  // An empty run is a success with a count of zero, not an error.
  auto nothing = enrichment::apply_list_operations(conn(), 1, {}, "Inbox");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, 0u);
}

TEST_F(NoteOperationsTest, TheFirstRepositoryErrorEndsTheRun) {
  // The trigger makes SQLite refuse one particular item, which gives a repository error in the
  // middle of a run. RAISE(ABORT) undoes only the failing statement, so earlier inserts are kept.
  exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON list_items WHEN NEW.text = 'boom' "
       "BEGIN SELECT RAISE(ABORT, 'boom refused'); END;");
  auto r = enrichment::apply_list_operations(conn(), std::nullopt,
                                 {{.action = ListOperationAction::AddItem, .list = "errands", .item = "one"},
                                  {.action = ListOperationAction::AddItem, .list = "errands", .item = "boom"},
                                  {.action = ListOperationAction::AddItem, .list = "errands", .item = "three"}},
                                 "Inbox");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), enrichment::EnrichmentFailureKind::Store);
  EXPECT_NE(r.error().text().find("boom refused"), std::string::npos) << r.error().text();
  // "one" stays although the run failed, and "three" was never tried. The "-" comes from passing
  // nullopt as the note.
  EXPECT_EQ(items("errands"), "one:0:-");
}

TEST_F(NoteOperationsTest, ProjectResultsApplyOnlyAboveTheirThresholds) {
  // The operation's own 0.95 is held constant, so the first two cases differ only in the result's
  // confidence.
  const ProjectOperation create_x{.action = ProjectOperationAction::Create, .project_name = "X", .confidence = 0.95F};
  const struct {
    const char* name;
    ai::ProjectOperationsResult result;
    // With an operation, 0.72 itself is enough. A hint alone needs more: 0.85 fails and 0.9
    // passes. Confidence with neither operation nor hint applies nothing.
    bool applies;
  } cases[] = {
      {"0.71 with an operation", {.operations = {create_x}, .confidence = 0.71F}, false},
      {"0.72 with an operation", {.operations = {create_x}, .confidence = 0.72F}, true},
      {"0.9 hint only", {.confidence = 0.9F, .project_hint = "App Mobile"}, true},
      {"0.85 hint only", {.confidence = 0.85F, .project_hint = "App Mobile"}, false},
      {"0.95 without anything", {.confidence = 0.95F}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enrichment::should_apply_project_operations(c.result), c.applies);
  }
}

TEST_F(NoteOperationsTest, AHintAloneLinksTheNoteAtHighConfidence) {
  const auto mobile = project("App Mobile");
  apply({}, 0.85F, "app mobile");
  EXPECT_EQ(note_project(), "none");
  apply({}, 0.9F, "app mobile");
  EXPECT_EQ(note_project(), std::to_string(mobile));
  // Linking by hint finds the project whatever the case of the hint, and leaves its name, status
  // and health untouched.
  EXPECT_EQ(project_row(mobile), "App Mobile|active|green");
}

TEST_F(NoteOperationsTest, OperationsCreateUpdateArchiveAndLink) {
  const auto marketing = project("Marketing Q4");
  const auto old = project("Old site");
  // The result's 0.9 lets the batch through, then each operation is judged on its own confidence,
  // so the 0.70 update is dropped while its neighbours run.
  apply({{.action = ProjectOperationAction::Create, .project_name = "Maison", .status = "paused",
          .health = "orange", .confidence = 0.95F},
         {.action = ProjectOperationAction::Update, .project_name = "q4", .status = "on_hold", .health = "red",
          .confidence = 0.70F},  // below 0.72: skipped
         {.action = ProjectOperationAction::Update, .project_name = "Ghost", .status = "completed",
          .confidence = 0.9F},  // no such project
         {.action = ProjectOperationAction::Archive, .project_name = "old", .confidence = 0.9F}},
        0.9F);
  // Create ignored the "paused" and "orange" it was given, and the project starts active and
  // green.
  EXPECT_EQ(text("SELECT status || '|' || health FROM projects WHERE name = 'Maison'"), "active|green");
  EXPECT_EQ(project_row(marketing), "Marketing Q4|active|green");
  // "old" was enough to find "Old site", so a lookup also accepts part of a name.
  EXPECT_EQ(project_row(old), "Old site|archived|green");
  EXPECT_EQ(note_project(), text("SELECT id FROM projects WHERE name = 'Maison'")) << "archive does not link";

  // Same change as the skipped one above, now at 0.9: it takes effect and also moves the note's
  // link to the updated project.
  apply({{.action = ProjectOperationAction::Update, .project_name = "marketing q4", .status = "on_hold",
          .health = "red", .confidence = 0.9F}},
        0.9F);
  EXPECT_EQ(project_row(marketing), "Marketing Q4|on_hold|red");
  EXPECT_EQ(note_project(), std::to_string(marketing));

  apply({{.action = ProjectOperationAction::Create, .project_name = "A", .confidence = 0.9F},
         {.action = ProjectOperationAction::Link, .project_name = "Old site", .confidence = 0.9F}},
        0.9F);
  // The Create of "A" comes first in the batch, so the later Link replaces it. An archived project
  // can still be linked.
  EXPECT_EQ(note_project(), std::to_string(old)) << "the last operation's project wins";

  // The lookup must find archived projects too, otherwise this one could not be brought back.
  apply({{.action = ProjectOperationAction::Reactivate, .project_name = "Old", .confidence = 0.9F}}, 0.9F);
  EXPECT_EQ(project_row(old), "Old site|active|green");

  apply({{.action = ProjectOperationAction::Archive, .project_name = "Maison", .confidence = 0.9F}}, 0.9F);
  EXPECT_EQ(note_project(), std::to_string(old)) << "archive alone leaves the link as it was";
}

// A name the model makes longer than every device takes is cut to the limit on a character boundary, and the
// project is made and linked all the same.
TEST_F(NoteOperationsTest, AModelsOverlongProjectNameIsCutNotRefused) {
  // Each "é" takes two bytes in UTF-8, so this is 600 characters in 1200 bytes.
  std::string overlong;
  for (int i = 0; i < 600; ++i) overlong += "é";
  apply({{.action = ProjectOperationAction::Create, .project_name = overlong, .confidence = 0.95F}}, 0.9F);
  // SQLite's length() counts characters of text, not bytes. A cut at 500 bytes would leave 250
  // characters and fail here.
  EXPECT_EQ(text("SELECT length(name) FROM projects"), "500");
  EXPECT_EQ(note_project(), text("SELECT id FROM projects"));
}

// Adds a scripted model server and a processor, so that the whole path from transcript to linked
// note runs without a real model.
class ProjectGateTest : public NoteOperationsTest {
 protected:
  ProjectGateTest() {
    auto gemini = ai::testing::make_test_client(model);
    // The embedder factory returns an error, so any step that asked for an embedder would get a
    // failure instead of a result.
    processor = std::make_unique<ai::AiProcessor>(
        gemini, []() -> Result<std::shared_ptr<ai::Embedder>> { return error::Error::ai_processing("unused"); },
        app.clock);
  }
  void mine(std::string_view transcript) {
    // The counter rises on every privacy check. The first check passes; later ones pass only while
    // privacy_moves is false. It is not reset between calls, so a second call in one test starts
    // past the first check.
    enrichment::mine_project_operations({.conn = conn(),
                             .owner_key = kOperationsOwner,
                             .user_id = 1,
                             .note_id = 1,
                             .transcript = transcript,
                             .processor = *processor,
                             .gate = *app.handle.state->agent().api_gate(),
                             .privacy_unchanged = [this] { return privacy_checks++ == 0 || !privacy_moves; },
                             .units_used = &units});
  }

  ai::testing::FakeLanguageModelServer model;
  // Declared after the server it talks to, so it is destroyed before it.
  std::unique_ptr<ai::AiProcessor> processor;
  int privacy_checks = 0;
  bool privacy_moves = false;  // the settings change after the first check (during the detection)
  std::uint32_t units = 0;
};

TEST_F(ProjectGateTest, OnlyAProjectCommandReachesTheModel) {
  mine("Crée un projet Maison");  // "crée" does not contain "cree"
  EXPECT_TRUE(model.request_bodies().empty());
  EXPECT_EQ(units, 0u);

  // The reply is scripted only now, since the first transcript must be turned away before any
  // request.
  model.script({ai::testing::FakeLanguageModelServer::text_reply(
      R"({"operations":[{"action":"create","project_name":"Maison","confidence":0.95}],"confidence":0.95})")});
  mine("Nouveau projet Maison");
  // The fake keeps the bodies of the whole test, so a total of one also shows that the first
  // transcript sent nothing.
  EXPECT_EQ(model.request_bodies().size(), 1u);
  EXPECT_EQ(units, 1u);
  EXPECT_EQ(note_project(), text("SELECT id FROM projects WHERE name = 'Maison'"));
}

TEST_F(ProjectGateTest, APrivacyChangeDuringDetectionSpendsTheUnitButAppliesNothing) {
  model.script({ai::testing::FakeLanguageModelServer::text_reply(
      R"({"operations":[{"action":"create","project_name":"Maison","confidence":0.95}],"confidence":0.95})")});
  // Taken as a baseline, so the check below does not depend on the gate starting at zero.
  const auto used_before = app.handle.state->agent().api_gate()->used_today();
  privacy_moves = true;
  mine("new project Maison");
  EXPECT_EQ(model.request_bodies().size(), 1u);
  EXPECT_EQ(app.handle.state->agent().api_gate()->used_today(), used_before + 1);
  EXPECT_EQ(units, 1u);
  // The same reply made a project in the test above, so the changed privacy answer is what stops
  // it here. The request had already been sent, which is why the unit stays spent.
  EXPECT_EQ(text("SELECT COUNT(*) FROM projects"), "0");
  EXPECT_EQ(note_project(), "none");
}

}  // namespace
}  // namespace orlix::enrichment
