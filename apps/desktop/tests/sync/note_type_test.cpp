/*
 * Checks that note types are parsed from exact texts, and that a sync domain error carries a
 * database error just when it was made from one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "sync/domain/note_type.h"

namespace orlix::sync::domain {
namespace {

TEST(SyncNoteType, ExactTextsOnly) {
  struct Case {
    std::string_view text;
    std::optional<db::NoteType> expected;
  };
  // There is no trimming and no case folding: "Meeting" and " note" are refused like the unknown
  // word "done".
  const Case cases[] = {
      {"voice", db::NoteType::Voice},     {"keyboard", db::NoteType::Keyboard}, {"note", db::NoteType::Note},
      {"meeting", db::NoteType::Meeting}, {"task", db::NoteType::Task},         {"workout", db::NoteType::Workout},
      {"Meeting", std::nullopt},          {" note", std::nullopt},              {"", std::nullopt},
      {"done", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_note_type(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed);
      EXPECT_EQ(*parsed, *c.expected);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().kind(), SyncDomainError::Kind::InvalidRemoteObject);
      // A refused text has no database failure behind it, so callers must expect a null pointer
      // here.
      EXPECT_EQ(parsed.error().database_error(), nullptr);
    }
  }
}

TEST(SyncDomainErrorText, DatabaseFailureKeepsTheDatabaseError) {
  const SyncDomainError e = SyncDomainError::database(error::Error::database_message("disk I/O error"));
  ASSERT_NE(e.database_error(), nullptr);
  EXPECT_EQ(e.kind(), SyncDomainError::Kind::Database);
  // The text is a prefix plus the wrapped error's own text, so the cause stays readable.
  EXPECT_EQ(e.to_string(), "sync database error: " + e.database_error()->to_string());
  EXPECT_EQ(SyncDomainError(SyncDomainError::Kind::Json).to_string(), "invalid sync document JSON");
}

}  // namespace
}  // namespace orlix::sync::domain
