// What an analysis leaves on the note's neighbours: sync_ai_note_tags over the tags repository, and the facts
// of a note stored as the user's current knowledge. Both on the application's migrated database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enrichment/ai_note_tags.h"
#include "enrichment/note_facts.h"
#include "support/fitness_app_test.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::enrichment {
namespace {

// Puts one recording, one transcription and one note in the database before each test, so the note
// id 1 passed throughout names a real row. The tests arrange tags with link(), run the function
// under test on the same conn(), and then compare both its returned counts and the rows it left.
class NoteTagsAndFactsTest : public orlix::testing::FitnessAppTest {
 protected:
  void SetUp() override {
    // Parents go in first: the transcription names the recording, and the note names the
    // transcription.
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (1, 1, 'N', 'local:default');
    )sql");
  }
  // Links note 1 to tags of these names, in this order of their ids.
  void link(const std::vector<std::string>& names) {
    // The repository may store a name differently from the one given: "work " becomes the tag
    // "work". An ASSERT that fails here leaves link() alone, and the calling test goes on with the
    // tags linked so far.
    for (const auto& name : names) {
      auto tag = tags_.get_or_create(conn(), name, std::nullopt);
      ASSERT_TRUE(tag);
      ASSERT_TRUE(tags_.attach_to_note(conn(), 1, tag->id));
    }
  }
  // A failed read is reported as a test failure and yields an empty list; the error text is built
  // only in that case.
  std::vector<std::string> linked_names() {
    std::vector<std::string> names;
    auto linked = tags_.list_for_note(conn(), 1);
    EXPECT_TRUE(linked) << linked.error().to_string();
    if (linked) {
      for (const auto& tag : *linked) names.push_back(tag.name);
    }
    // The sort is by bytes, so capitals come before small letters. Expected lists must be written
    // in that order, as in {"Work", "work"}.
    std::sort(names.begin(), names.end());
    return names;
  }

  db::TagRepository tags_;
};

TEST_F(NoteTagsAndFactsTest, TagsFollowTheConfidentProposals) {
  const struct {
    const char* name;
    std::vector<std::string> linked;
    std::vector<ai::Tag> proposed;
    // Links made, then links removed. In the Été case {1, 1} means that Été was created and linked
    // while été was unlinked as unproposed.
    enrichment::TagSyncCounts counts;
    // The names linked afterwards, in the byte order linked_names() gives.
    std::vector<std::string> after;
  } cases[] = {
      {"Work matches a linked \"work \", stored trimmed", {"work "}, {{.name = "Work", .confidence = 0.9F}}, {0, 0},
       {"work"}},
      {"a padded proposal is created trimmed", {}, {{.name = " Projet ", .confidence = 0.8F}}, {1, 0}, {"Projet"}},
      {"0.49 counts as absent", {"urgent"}, {{.name = "urgent", .confidence = 0.49F}}, {0, 1}, {}},
      {"exactly 0.5 passes", {}, {{.name = "half", .confidence = 0.5F}}, {1, 0}, {"half"}},
      {"every proposal below 0.5 unlinks everything",
       {"a", "b"},
       {{.name = "a", .confidence = 0.1F}, {.name = "c", .confidence = 0.2F}},
       {0, 2},
       {}},
      {"only A to Z fold: Été and été differ", {"été"}, {{.name = "Été", .confidence = 0.9F}}, {1, 1}, {"Été"}},
      {"of Work and work only the later counts", {"Work", "work"}, {{.name = "WORK", .confidence = 0.9F}}, {0, 0},
       {"Work", "work"}},
      {"a repeated name is linked once", {}, {{.name = "x", .confidence = 0.9F}, {.name = "X ", .confidence = 0.9F}},
       {1, 0}, {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share note 1, so a tag left by an earlier one would be found again instead of
    // created, and its link would count as stale. Links go before the tags they point to.
    exec("DELETE FROM note_tags; DELETE FROM tags;");
    link(c.linked);
    EXPECT_EQ(enrichment::sync_ai_note_tags(conn(), tags_, 1, c.proposed), c.counts);
    EXPECT_EQ(linked_names(), c.after);
  }

  // Of Work and work, the earlier stays linked even when no proposal wants either.
  exec("DELETE FROM note_tags; DELETE FROM tags;");
  // Both names fold to the same key and the later one stands for it. With nothing proposed, "work"
  // is therefore the one stale tag and is removed, while "Work" is not considered, which gives {0,
  // 1}.
  link({"Work", "work"});
  EXPECT_EQ(enrichment::sync_ai_note_tags(conn(), tags_, 1, {}), (enrichment::TagSyncCounts{0, 1}));
  EXPECT_EQ(linked_names(), std::vector<std::string>{"Work"});
}

// Proposals that the tags table stores under one name are one tag: it is linked once, and no warning says the
// database refused a second link. A name the table cut matches its own cut on the next analysis.
TEST_F(NoteTagsAndFactsTest, ProposalsStoredAsOneTagLinkItOnceWithoutAWarning) {
  // Exactly the length the table keeps, so a suffix is lost on storing: this name plus "-one" and
  // this name plus "-two" both become this name.
  const std::string long_name = std::string(80, 'h');
  const struct {
    const char* name;
    std::vector<std::string> linked;
    std::vector<ai::Tag> proposed;
    enrichment::TagSyncCounts counts;  // of sync_ai_note_tags
    // The two functions differ on names that vary by case. For Harbour and harbour the sync folds
    // them into one link, while adding stores both and answers 2. Names that are stored
    // identically count once in either.
    std::size_t added;                 // of add_ai_note_tags on the same note
  } cases[] = {
      {"Harbour beside harbour", {}, {{.name = "Harbour", .confidence = 0.9F}, {.name = "harbour", .confidence = 0.9F}},
       {1, 0}, 2},
      {"the same name twice", {}, {{.name = "Harbour", .confidence = 0.9F}, {.name = " Harbour", .confidence = 0.9F}},
       {1, 0}, 1},
      {"equal in the first 80 characters",
       {},
       {{.name = long_name + "-one", .confidence = 0.9F}, {.name = long_name + "-two", .confidence = 0.9F}},
       {1, 0},
       1},
      {"a linked tag the table cut", {long_name}, {{.name = long_name + " and more", .confidence = 0.9F}}, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    for (const bool adding : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (adding ? ", adding" : ", syncing"));
      exec("DELETE FROM note_tags; DELETE FROM tags;");
      link(c.linked);
      // Capturing starts after link(), so the setup's own log lines cannot count as warnings of
      // the function under test.
      log::testing::LogCapture logs;
      if (adding) {
        EXPECT_EQ(enrichment::add_ai_note_tags(conn(), tags_, 1, c.proposed), c.added);
      } else {
        EXPECT_EQ(enrichment::sync_ai_note_tags(conn(), tags_, 1, c.proposed), c.counts);
      }
      EXPECT_EQ(logs.count_containing("Failed"), 0u) << ::testing::PrintToString(logs.messages());
      const std::size_t links = std::stoul(text("SELECT COUNT(*) FROM note_tags WHERE note_id = 1"));
      // The returned counts must agree with the rows. Adding Harbour and harbour gives 0 + 2 = 2
      // links; syncing the cut name gives 1 + 0 - 0 = 1.
      EXPECT_EQ(links, adding ? c.linked.size() + c.added : c.linked.size() + c.counts.linked - c.counts.removed);
    }
  }
}

TEST_F(NoteTagsAndFactsTest, AFailedReadOfTheLinkedTagsRemovesNothingAndLinksAgain) {
  link({"broken"});
  // The unreadable date makes listing the linked tags fail, yet the tag and its link stay in
  // place.
  exec("UPDATE tags SET created_at = 'not a date' WHERE name = 'broken'");
  log::testing::LogCapture logs;
  const std::vector<ai::Tag> proposed{{.name = "fresh", .confidence = 0.9F}};
  // Without a list of existing links the sync cannot tell what is stale, so it removes nothing and
  // still links "fresh".
  EXPECT_EQ(enrichment::sync_ai_note_tags(conn(), tags_, 1, proposed), (enrichment::TagSyncCounts{1, 0}));
  bool warned = false;
  for (const auto& line : logs.messages()) warned |= line.starts_with("Failed to fetch existing tags while syncing note 1: ");
  EXPECT_TRUE(warned);
  // Counted in SQL because linked_names() would fail on the same broken date. The two links are
  // "broken" and "fresh".
  EXPECT_EQ(text("SELECT COUNT(*) FROM note_tags WHERE note_id = 1"), "2");
}

TEST_F(NoteTagsAndFactsTest, EachWarningNamesTheNoteTheSyncServes) {
  const struct {
    const char* name;
    const char* arrange;  // SQL that makes one step fail
    std::vector<std::string> linked;
    std::vector<ai::Tag> proposed;
    // Both expected lines are prefixes: the error text that follows is left out of the comparison.
    const char* note_line;
    const char* dictation_line;
  } cases[] = {
      {"fetch", "UPDATE tags SET created_at = 'not a date'", {"broken"}, {{.name = "fresh", .confidence = 0.9F}},
       "Failed to fetch existing tags while syncing note 1: ", "Failed to fetch existing tags for dictation note 1: "},
      {"remove", "CREATE TRIGGER refuse BEFORE DELETE ON note_tags BEGIN SELECT RAISE(ABORT, 'refused'); END",
       {"stale"}, {}, "Failed to remove stale tag 'stale' from note 1: ",
       "Failed to remove stale tag 'stale' from dictation note 1: "},
      {"create", "CREATE TRIGGER refuse BEFORE INSERT ON tags BEGIN SELECT RAISE(ABORT, 'refused'); END", {},
       {{.name = "fresh", .confidence = 0.9F}}, "Failed to create/get tag 'fresh' for note 1: ",
       "Failed to create/get tag 'fresh' for dictation note 1: "},
      {"attach", "CREATE TRIGGER refuse BEFORE INSERT ON note_tags BEGIN SELECT RAISE(ABORT, 'refused'); END", {},
       {{.name = "fresh", .confidence = 0.9F}}, "Failed to attach tag 'fresh' to note 1: ",
       "Failed to attach tag 'fresh' to dictation note 1: "},
  };
  for (const auto& c : cases) {
    for (const auto named : {TagSyncNote::Note, TagSyncNote::DictationNote}) {
      SCOPED_TRACE(std::string(c.name) + (named == TagSyncNote::Note ? " note" : " dictation note"));
      // The trigger must go first. The one from the "remove" case refuses deletes on note_tags and
      // would abort this very clean-up.
      exec("DROP TRIGGER IF EXISTS refuse; DELETE FROM note_tags; DELETE FROM tags;");
      link(c.linked);
      // Comes after link(), since the "create" and "attach" triggers would refuse the setup's
      // inserts and the "fetch" update needs a tag to spoil.
      exec(c.arrange);
      log::testing::LogCapture logs;
      (void)enrichment::sync_ai_note_tags(conn(), tags_, 1, c.proposed, named);
      EXPECT_TRUE(logs.has_starting_with(named == enrichment::TagSyncNote::Note ? c.note_line : c.dictation_line));
    }
  }
  exec("DROP TRIGGER IF EXISTS refuse;");
}

// Follows one fact through being stored, replaced, restated and refused. An older row is closed by
// setting valid_until and is kept, so the row count grows while one row per subject and predicate
// stays current.
TEST_F(NoteTagsAndFactsTest, ConfidentFactsBecomeTheCurrentKnowledge) {
  const db::FactRepository facts;
  // "subject|predicate|value|current" of user 1, oldest first.
  const auto rows = [&] {
    return text("SELECT group_concat(subject || '|' || predicate || '|' || value || '|' || "
                "(valid_until IS NULL), ' ; ') FROM (SELECT * FROM facts ORDER BY id)");
  };
  // The two confidences sit on either side of the limit: 0.6 is stored and 0.59 is dropped, hence
  // the answer 1.
  const std::vector<ai::FactItem> first{{"car", "color", "blue", 0.6F}, {"bike", "color", "green", 0.59F}};
  EXPECT_EQ(enrichment::store_note_facts(conn(), facts, 1, 1, first), 1u);
  EXPECT_EQ(rows(), "car|color|blue|1");

  // Subject and predicate are trimmed and lowercased before matching, so "Car " and " Color"
  // replace car and color. The value keeps its spaces.
  const std::vector<ai::FactItem> restated{{"Car ", " Color", " red ", 0.9F}};
  EXPECT_EQ(enrichment::store_note_facts(conn(), facts, 1, 1, restated), 1u);
  EXPECT_EQ(rows(), "car|color|blue|0 ; car|color| red |1");

  // Restating the current value still adds a row and closes the previous one: three rows, one of
  // them current.
  const std::vector<ai::FactItem> same{{"car", "color", " red ", 0.9F}};
  EXPECT_EQ(enrichment::store_note_facts(conn(), facts, 1, 1, same), 1u);
  EXPECT_EQ(text("SELECT COUNT(*) FROM facts WHERE valid_until IS NULL"), "1");
  EXPECT_EQ(text("SELECT COUNT(*) FROM facts"), "3");

  exec("DELETE FROM facts");
  // Unlike tag names, subjects fold accented letters too: ÉQUIPE and équipe are one subject. Both
  // facts count as stored, and the second closes the first within the same call.
  const std::vector<ai::FactItem> two{{"ÉQUIPE", "size", "4", 0.7F}, {"équipe", "SIZE", "5", 0.7F}};
  EXPECT_EQ(enrichment::store_note_facts(conn(), facts, 1, 1, two), 2u);
  EXPECT_EQ(rows(), "équipe|size|4|0 ; équipe|size|5|1");
  EXPECT_EQ(text("SELECT source_note_id || '|' || source_type || '|' || user_id FROM facts LIMIT 1"),
            "1|transcription|1");

  // Closing the old fact must not outlast a refused insert, or the user would be left with no
  // current value for the size.
  exec("CREATE TRIGGER refuse_facts BEFORE INSERT ON facts BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::vector<ai::FactItem> refused{{"équipe", "size", "6", 0.9F}};
  EXPECT_EQ(enrichment::store_note_facts(conn(), facts, 1, 1, refused), 0u);
  EXPECT_EQ(rows(), "équipe|size|4|0 ; équipe|size|5|1") << "the old fact stays current";
}

}  // namespace
}  // namespace orlix::enrichment
