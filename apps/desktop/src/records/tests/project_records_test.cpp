// The reply records of projects as the UI receives them, and the readings of the status and health words.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "records/project_records.h"
#include "records/json_text.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// Both time checks below add the same 123456us to this base, so they differ only in how the reply
// writes the offset.
const time::Timestamp kProjectNoon = time::Timestamp(std::chrono::sys_days{std::chrono::year{2026} / 2 / 6} + 12h);

TEST(ProjectRecords, AProjectWritesItsVariantNamesAndPlusZeroTimes) {
  // The user id and owner key are set but must not be written. OnHold comes out as "onhold",
  // without an underscore.
  db::project::Model row{.id = 3, .user_id = 1, .owner_key = "local:default", .name = "Roadmap",
                         .description = std::nullopt, .status = db::ProjectStatus::OnHold,
                         .health = db::ProjectHealth::Yellow, .icon_emoji = "R", .created_at = kProjectNoon + 123456us,
                         .updated_at = std::nullopt, .archived_at = std::nullopt};
  EXPECT_EQ(reply_body(projects::project_to_response(row)),
            R"({"id":3,"name":"Roadmap","description":null,"status":"onhold","health":"yellow","iconEmoji":"R",)"
            R"("createdAt":"2026-02-06T12:00:00.123456+00:00","updatedAt":null,"archivedAt":null})");
}

TEST(ProjectRecords, RecentNotesAreWrittenWithZ) {
  // A note without a summary still writes the key with null. The same instant that ends in +00:00
  // in a project reply ends in Z here, so the two replies cannot share one time format.
  db::note::Model note;
  note.id = 9;
  note.title = "Kick-off";
  note.created_at = kProjectNoon + 123456us;
  EXPECT_EQ(reply_body(projects::recent_note(note)),
            R"({"id":9,"title":"Kick-off","summary":null,"createdAt":"2026-02-06T12:00:00.123456Z"})");
}

TEST(ProjectRecords, StatusAndHealthWordsAreComparedWholeInAnyCase) {
  using db::ProjectHealth;
  using db::ProjectStatus;
  // Each word goes through both parsers, so a status word must also be refused as a health word
  // and the other way round. Blanks are not trimmed, and the status is read as "on_hold": the
  // "onhold" that a reply writes is not accepted back.
  const struct {
    std::string_view word;
    std::optional<ProjectStatus> status;
    std::optional<ProjectHealth> health;
  } cases[] = {
      {"active", ProjectStatus::Active, std::nullopt},   {"ON_HOLD", ProjectStatus::OnHold, std::nullopt},
      {"onhold", std::nullopt, std::nullopt},            {" archived", std::nullopt, std::nullopt},
      {"Completed", ProjectStatus::Completed, std::nullopt}, {"RED", std::nullopt, ProjectHealth::Red},
      {"blue", std::nullopt, std::nullopt},              {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(projects::parse_status(c.word), c.status);
    EXPECT_EQ(projects::parse_health(c.word), c.health);
  }
}

}  // namespace
}  // namespace orlix::records
