/*
 * Runs the dictation repository against a migrated in-memory database, with a hand-set clock
 * deciding what time a saved row gets. The first fixture covers saving: when a repeat gives back
 * the earlier row, which owner and hash make a repeat, and how content type names are mapped. The
 * second derives from it and adds helpers that store rows one second apart, so listing and
 * deleting can be checked by id and order. googletest builds a new fixture for a test, so no rows
 * or clock changes carry over, and the last test can drop the table.
 */
#include "orlix/db/repository/dictations.h"

#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::count_rows;
using testing::ManualClock;
using testing::outcome;

constexpr std::string_view kAlice = "auth:issuer:alice";
const std::string kHash(64, 'a');

// The content type is the free-form name "Email", which save turns into ContentType::Email.
// source_bundle_id is left unset, so a saved row must read it back as nullopt.
NewDictation dictation(std::optional<std::string> hash = kHash) {
  return {.raw_text = "dear bob the report is late",
          .formatted_text = "Dear Bob, the report is late.",
          .content_type = "Email",
          .confidence = 0.75F,
          .recipient = "Bob",
          .content_hash = std::move(hash),
          .source_app = "Mail",
          .model = "gemini-flash"};
}

class DictationRepositoryTest : public ::testing::Test {
 protected:
  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00.500+00:00")};
  // Built from clock_, so it must stay declared after it. Moving clock_ in a test changes the time
  // the next save works with.
  DictationRepository repo_{clock_};
};

TEST_F(DictationRepositoryTest, ARepeatWithinNinetySecondsReturnsTheFirstRow) {
  auto first = repo_.save(conn_, kAlice, dictation());
  ASSERT_TRUE(first) << outcome(first);
  EXPECT_EQ(first->content_type, ContentType::Email);
  EXPECT_EQ(first->owner_key, std::string(kAlice));
  EXPECT_EQ(first->created_at, at("2026-07-19T08:00:00.500+00:00"));
  EXPECT_EQ(first->source_bundle_id, std::nullopt);

  struct Case {
    const char* name;
    std::chrono::milliseconds after_first;
    bool repeat;
  };
  // The window includes its end: a save 90,000 ms after the first is still a repeat, and one at
  // 90,001 ms makes a second row.
  const Case kCases[] = {
      {"at once", 0ms, true},
      {"a minute later", 60s, true},
      {"exactly at the edge of the window", 90s, true},
      {"just past the window", 90'001ms, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removes the row an earlier case may have stored, so that the count is 1 or 2 for this case
    // alone and a repeat can match nothing but the first row.
    testing::exec(conn_, "DELETE FROM dictations WHERE id <> " + std::to_string(first->id));
    // Measured from the first row's stored time and not from the previous case, so the order of
    // the cases doesn't matter.
    clock_.set(first->created_at + c.after_first);
    auto again = repo_.save(conn_, kAlice, dictation());
    ASSERT_TRUE(again) << outcome(again);
    EXPECT_EQ(again->id == first->id, c.repeat);
    EXPECT_EQ(count_rows(conn_, "dictations"), c.repeat ? 1 : 2);
  }
}

TEST_F(DictationRepositoryTest, OnlyTheSameOwnerAndHashCountAsARepeat) {
  struct Case {
    const char* name;
    std::string_view owner;
    std::optional<std::string> hash;
  };
  const Case kCases[] = {
      {"no hash is always stored", kAlice, std::nullopt},
      {"same hash, another owner", "auth:issuer:bob", kHash},
      {"another hash, same owner", kAlice, std::string(64, 'b')},
  };
  ASSERT_TRUE(repo_.save(conn_, kAlice, dictation()));
  // Starts at the row just saved. The three cases raise it to 2, 3 and 4, and the last save
  // without a hash to 5.
  std::int64_t expected_rows = 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto saved = repo_.save(conn_, c.owner, dictation(c.hash));
    ASSERT_TRUE(saved) << outcome(saved);
    EXPECT_EQ(count_rows(conn_, "dictations"), ++expected_rows);
    EXPECT_EQ(saved->owner_key, std::string(c.owner));
  }
  // Without a hash nothing is looked up, so the same text twice gives two rows.
  ASSERT_TRUE(repo_.save(conn_, kAlice, dictation(std::nullopt)));
  EXPECT_EQ(count_rows(conn_, "dictations"), ++expected_rows);
}

TEST_F(DictationRepositoryTest, ContentTypeNamesAreParsedLeniently) {
  struct Case {
    std::string name;
    const char* stored;
  };
  // "Message" and "terminal" are accepted as names for sms and command. Unknown names become
  // other, and so does " note", because the leading space is not trimmed.
  const Case kCases[] = {{"EMAIL", "email"}, {"Message", "sms"}, {"terminal", "command"},
                         {"notes", "other"}, {"", "other"},      {" note", "other"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The clock stands still in this loop, so with kHash the second save would return the first
    // row, and its content type would be checked for the remaining cases.
    NewDictation d = dictation(std::nullopt);
    d.content_type = c.name;
    auto saved = repo_.save(conn_, kAlice, d);
    ASSERT_TRUE(saved) << outcome(saved);
    EXPECT_EQ(testing::value(conn_, "SELECT content_type FROM dictations WHERE id = " + std::to_string(saved->id)),
              c.stored);
  }
}

// Saves a dictation of `owner` with these texts at the clock's time, then moves the clock one second on.
class DictationHistoryTest : public DictationRepositoryTest {
 protected:
  // Returns the new id, or 0 after a recorded failure. The clock step gives consecutive rows
  // different creation times, which makes "newest first" a definite order.
  std::int64_t add(std::string_view owner, std::string raw, std::string formatted = "x",
                   std::optional<std::string> app = std::nullopt) {
    NewDictation d{.raw_text = std::move(raw), .formatted_text = std::move(formatted), .content_type = "note"};
    d.source_app = std::move(app);
    auto saved = repo_.save(conn_, owner, d);
    EXPECT_TRUE(saved) << outcome(saved);
    clock_.advance(1s);
    return saved ? saved->id : 0;
  }
  // A failed result is recorded as a test failure and yields an empty list, so the caller's
  // comparison still runs without touching a missing value.
  std::vector<std::int64_t> ids(const Result<std::vector<dictation::Model>>& rows) {
    EXPECT_TRUE(rows) << outcome(rows);
    std::vector<std::int64_t> out;
    if (rows) {
      for (const auto& r : *rows) out.push_back(r.id);
    }
    return out;
  }
};

TEST_F(DictationHistoryTest, ListsAreTheOwnersNewestFirstWithLikeMatching) {
  const std::int64_t abc = add(kAlice, "abc");
  const std::int64_t upper = add(kAlice, "other", "ABC in capitals");
  const std::int64_t axc = add(kAlice, "axc");
  const std::int64_t percent = add(kAlice, "50% done");
  add(std::string("auth:issuer:bob"), "abc");
  using Ids = std::vector<std::int64_t>;
  struct Case {
    const char* name;
    std::optional<std::string_view> fragment;
    std::uint64_t limit, offset;
    Ids expected;
  };
  // The fragment works as a LIKE pattern on both texts. "abc" finds the raw "abc" and the
  // formatted "ABC in capitals", "a_c" also finds "axc", and "5%e" finds "50% done". The
  // UINT64_MAX cases require that a huge limit returns all rows and a huge offset none, without an
  // error.
  const Case kCases[] = {
      {"everything of the owner", std::nullopt, 20, 0, {percent, axc, upper, abc}},
      {"paged", std::nullopt, 2, 1, {axc, upper}},
      {"counts past the signed range", std::nullopt, UINT64_MAX, 0, {percent, axc, upper, abc}},
      {"offset past the end", std::nullopt, 5, UINT64_MAX, {}},
      {"either text, either case", "abc", 20, 0, {upper, abc}},
      {"underscore is any one character", "a_c", 20, 0, {axc, upper, abc}},
      {"percent is any run", "5%e", 20, 0, {percent}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(repo_.list(conn_, kAlice, c.fragment, c.limit, c.offset)), c.expected);
  }
}

TEST_F(DictationHistoryTest, SourceAppRowsAreTheOwnersNewestNamedOnes) {
  const std::int64_t mail = add(kAlice, "a", "x", "Mail");
  add(kAlice, "b");
  const std::int64_t slack = add(kAlice, "c", "x", "Slack");
  add(std::string("auth:issuer:bob"), "d", "x", "Mail");
  EXPECT_EQ(ids(repo_.list_with_source_app(conn_, kAlice, 200)), (std::vector<std::int64_t>{slack, mail}));
  EXPECT_EQ(ids(repo_.list_with_source_app(conn_, kAlice, 1)), (std::vector<std::int64_t>{slack}));
}

TEST_F(DictationHistoryTest, DeletesTouchOnlyTheOwnersRows) {
  const std::int64_t first = add(kAlice, "a");
  const std::int64_t bobs = add(std::string("auth:issuer:bob"), "b");
  // Read before the next add, so it equals the creation time of the row "c".
  const time::Timestamp second_at = clock_.now();
  add(kAlice, "c");
  const std::int64_t last = add(kAlice, "d");

  auto other = repo_.delete_by_id(conn_, kAlice, bobs);
  ASSERT_TRUE(other) << outcome(other);
  EXPECT_FALSE(*other);
  auto own = repo_.delete_by_id(conn_, kAlice, first);
  ASSERT_TRUE(own) << outcome(own);
  EXPECT_TRUE(*own);
  auto again = repo_.delete_by_id(conn_, kAlice, first);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);

  // Strictly before: the row created at the cut-off stays.
  auto cleared = repo_.delete_created_before(conn_, kAlice, second_at);
  ASSERT_TRUE(cleared) << outcome(cleared);
  EXPECT_EQ(*cleared, 0U);
  // One millisecond later the row "c" falls before the cut-off, while "d", created a second after
  // it, stays. That leaves "d" and Bob's row.
  cleared = repo_.delete_created_before(conn_, kAlice, second_at + 1ms);
  ASSERT_TRUE(cleared) << outcome(cleared);
  EXPECT_EQ(*cleared, 1U);
  EXPECT_EQ(ids(repo_.list(conn_, kAlice, std::nullopt, 20, 0)), (std::vector<std::int64_t>{last}));
  EXPECT_EQ(count_rows(conn_, "dictations"), 2) << "Bob's row stays";
}

TEST_F(DictationRepositoryTest, FailuresAreTheDatabaseErrorItself) {
  // With the table gone the save has to fail inside SQLite, which shows that the repository passes
  // the database error on.
  testing::exec(conn_, "DROP TABLE dictations");
  auto saved = repo_.save(conn_, kAlice, dictation());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), error::ErrorKind::Database);
  ASSERT_NE(saved.error().database_error(), nullptr);
}

}  // namespace
}  // namespace orlix::db
