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
  const Case kCases[] = {
      {"at once", 0ms, true},
      {"a minute later", 60s, true},
      {"exactly at the edge of the window", 90s, true},
      {"just past the window", 90'001ms, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::exec(conn_, "DELETE FROM dictations WHERE id <> " + std::to_string(first->id));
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
  const Case kCases[] = {{"EMAIL", "email"}, {"Message", "sms"}, {"terminal", "command"},
                         {"notes", "other"}, {"", "other"},      {" note", "other"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NewDictation d = dictation(std::nullopt);
    d.content_type = c.name;
    auto saved = repo_.save(conn_, kAlice, d);
    ASSERT_TRUE(saved) << outcome(saved);
    EXPECT_EQ(testing::value(conn_, "SELECT content_type FROM dictations WHERE id = " + std::to_string(saved->id)),
              c.stored);
  }
}

TEST_F(DictationRepositoryTest, FailuresAreTheDatabaseErrorItself) {
  testing::exec(conn_, "DROP TABLE dictations");
  auto saved = repo_.save(conn_, kAlice, dictation());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), error::ErrorKind::Database);
  ASSERT_NE(saved.error().database_error(), nullptr);
}

}  // namespace
}  // namespace orlix::db
