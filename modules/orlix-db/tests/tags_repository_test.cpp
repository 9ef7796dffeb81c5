/*
 * Checks how tags are found, created, named and linked to a note, against a migrated in-memory
 * database that is new for each test. SetUp makes one voice note for the link tests, and the
 * manual clock fixes the creation time. Names pass through trimming and an 80-character cut before
 * they are looked up, so get_or_create can return an existing row for a differently written name.
 */
#include "orlix/db/repository/tags.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "orlix/db/repository/note_recordings.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::at;
using testing::ManualClock;
using testing::outcome;

class TagRepositoryTest : public ::testing::Test {
 protected:
  // The link tests need a note that exists, and the pending capture supplies one. If it fails, the
  // fatal assertion keeps the test body from running with note_id_ still 0.
  void SetUp() override {
    auto rows = NoteRecordingRepository(clock_).create_pending_capture(
        conn_, {.owner_key = "acct", .file_path = "a.wav", .note_type = NoteType::Voice});
    ASSERT_TRUE(rows);
    note_id_ = rows->note.id;
  }
  // EXPECT is used because ASSERT returns without a value and would not compile in a function that
  // returns one. A failed read is reported and gives an empty list. Sorting frees the callers from
  // the order in which the repository lists tags.
  std::vector<std::string> tag_names() {
    auto tags = repo_.list_for_note(conn_, note_id_);
    EXPECT_TRUE(tags) << outcome(tags);
    std::vector<std::string> names;
    if (tags) {
      for (const auto& t : *tags) names.push_back(t.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The clock is declared before the repository because members are built in declaration order and
  // repo_ is built from clock_.
  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  TagRepository repo_{clock_};
  std::int64_t note_id_ = 0;
};

TEST_F(TagRepositoryTest, GetOrCreateFindsTheExactNameOrCreatesIt) {
  // With no colour given the tag gets the default one, which the cases below use to tell the first
  // row from a new one.
  auto work = repo_.get_or_create(conn_, "work", std::nullopt);
  ASSERT_TRUE(work) << outcome(work);
  EXPECT_EQ(work->color, "#6366f1");
  EXPECT_EQ(work->created_at, at("2026-07-19T08:00:00+00:00"));

  struct Case {
    const char* name;
    std::string_view tag;
    std::optional<std::string_view> color;
    bool same;
    const char* expect_color;
    std::string_view expect_name;
  };
  const Case kCases[] = {
      {"existing name ignores the colour", "work", "#ff0000", true, "#6366f1", "work"},
      {"another case is another tag", "Work", "#ff0000", false, "#ff0000", "Work"},
      {"white space around a name is not part of it", " work\n", std::nullopt, true, "#6366f1", "work"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto tag = repo_.get_or_create(conn_, c.tag, c.color);
    ASSERT_TRUE(tag) << outcome(tag);
    // Comparing the two booleans checks both directions: "work" must return the first row's id,
    // and "Work" must not.
    EXPECT_EQ(tag->id == work->id, c.same);
    EXPECT_EQ(tag->name, c.expect_name);
    EXPECT_EQ(tag->color, c.expect_color);
  }
}

// Every device that receives a tag stores tags::stored_tag_name of it, so the device that writes a name the
// model made too long stores the same cut.
TEST_F(TagRepositoryTest, AnOverlongNameIsCutAsEveryReceiverCutsItAndABlankOneIsRefused) {
  const std::string accented = "\xC3\xA9";  // one character, two bytes
  struct Case {
    const char* name;
    std::string tag;
    std::string expect_name;
  };
  // 79 b's and two accented letters are 81 characters in 83 bytes. The first 80 characters take 81
  // bytes, whereas a cut at byte 80 would split the first accented letter. In the third case the
  // cut keeps 79 c's and one space, and that space is then trimmed, so trimming has to happen
  // after the cut too.
  const Case kCases[] = {
      {"3,000 characters keep the first 80", std::string(3000, 'a'), std::string(80, 'a')},
      {"the cut falls between characters, not bytes", std::string(79, 'b') + accented + accented,
       std::string(79, 'b') + accented},
      {"a cut ending in white space loses it", std::string(79, 'c') + "  tail", std::string(79, 'c')},
      {"80 characters stay whole", std::string(80, 'd'), std::string(80, 'd')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto tag = repo_.get_or_create(conn_, c.tag, std::nullopt);
    ASSERT_TRUE(tag) << outcome(tag);
    EXPECT_EQ(tag->name, c.expect_name);
    EXPECT_EQ(tags::stored_tag_name(tag->name), tag->name) << "what is stored is what a receiver stores of it";
    // Passing the stored name back must find the same row, not add a second one.
    auto again = repo_.get_or_create(conn_, tag->name, std::nullopt);
    ASSERT_TRUE(again) << outcome(again);
    EXPECT_EQ(again->id, tag->id);
  }
  // White space alone is empty once trimmed, so both inputs give the same validation error and no
  // tag.
  for (std::string_view blank : {"", " \t\n"}) {
    auto refused = repo_.get_or_create(conn_, blank, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "Validation error: Name cannot be empty");
  }
}

TEST_F(TagRepositoryTest, LinksAreListedOnceAndRemovedQuietly) {
  EXPECT_EQ(tag_names(), std::vector<std::string>{});
  auto work = repo_.get_or_create(conn_, "work", std::nullopt);
  auto urgent = repo_.get_or_create(conn_, "urgent", "#f00");
  ASSERT_TRUE(work && urgent);
  ASSERT_TRUE(repo_.attach_to_note(conn_, note_id_, work->id));
  ASSERT_TRUE(repo_.attach_to_note(conn_, note_id_, urgent->id));
  EXPECT_EQ(tag_names(), (std::vector<std::string>{"urgent", "work"}));

  // Attaching is not repeatable: a second identical link is a database error, so a caller that may
  // repeat itself must expect it. Removing is repeatable, as the two calls below show.
  auto twice = repo_.attach_to_note(conn_, note_id_, work->id);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind(), error::ErrorKind::Database);

  ASSERT_TRUE(repo_.remove_from_note(conn_, note_id_, work->id));
  ASSERT_TRUE(repo_.remove_from_note(conn_, note_id_, work->id));  // not linked any more: still fine
  EXPECT_EQ(tag_names(), std::vector<std::string>{"urgent"});
}

}  // namespace
}  // namespace orlix::db
