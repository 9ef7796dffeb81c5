/*
 * Exercises ProjectRepository on a migrated in-memory database with a clock that moves only when a
 * test advances it, so timestamps can be compared exactly. The calls take the connection, a user
 * id and an owner key, and a project is visible only where both match. Absence is reported in two
 * ways: lookups succeed with an empty optional, while update returns a not-found error. Raw SQL is
 * used where a test needs a row or value outside the repository's own path, or wants to see the
 * stored text.
 */
#include "orlix/db/repository/projects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;
using testing::outcome;

constexpr std::int64_t kUser = 1;
constexpr std::string_view kProjectOwner = "auth:https://issuer:user_1";

class ProjectRepositoryTest : public ::testing::Test {
 protected:
  // EXPECT is used because the fatal ASSERT macros only work in functions returning void. On
  // failure the test is marked failed and goes on with a default model.
  project::Model create(std::string name, std::string_view owner = kProjectOwner, std::int64_t user = kUser,
                        std::optional<ProjectStatus> status = std::nullopt) {
    auto made = projects_.create(conn_, user, owner, {.name = std::move(name), .status = status});
    EXPECT_TRUE(made) << outcome(made);
    return made ? *made : project::Model{};
  }

  // The name found for `query`, or "none".
  std::string found(std::string_view query) {
    // The result has two layers: an error, or an optional that may be empty. An error also comes
    // back as "none", but the expectation above has then already failed the test.
    auto hit = projects_.find_by_name(conn_, kUser, kProjectOwner, query);
    EXPECT_TRUE(hit) << outcome(hit);
    return hit && *hit ? (*hit)->name : "none";
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:05:03.120+00:00")};
  // Must be declared after clock_, which it is built from. It reads that same clock later on, so
  // advancing clock_ in a test changes the times it writes.
  ProjectRepository projects_{clock_};
};

TEST_F(ProjectRepositoryTest, CreateStoresDefaultsAndTheOwner) {
  const project::Model made = create("Roadmap");
  EXPECT_EQ(made.user_id, kUser);
  EXPECT_EQ(made.owner_key, kProjectOwner);
  EXPECT_EQ(made.status, ProjectStatus::Active);
  EXPECT_EQ(made.health, ProjectHealth::Green);
  EXPECT_EQ(made.description, std::nullopt);
  EXPECT_EQ(made.created_at, clock_.now());
  EXPECT_EQ(made.updated_at, clock_.now());
  EXPECT_EQ(made.archived_at, std::nullopt);

  auto full = projects_.create(conn_, kUser, kProjectOwner,
                               {.name = "Garden",
                                .description = "veg",
                                .icon_emoji = "🌱",
                                .status = ProjectStatus::OnHold,
                                .health = ProjectHealth::Red});
  ASSERT_TRUE(full) << outcome(full);
  // Reads the raw columns to pin the stored spelling of the enums: OnHold is on_hold and Red is
  // red. In SQL a NULL in any part would make the whole concatenation NULL, so all four must be
  // set.
  EXPECT_EQ(testing::value(conn_, fmt::format("SELECT description || icon_emoji || status || health FROM projects "
                                              "WHERE id = {}",
                                              full->id)),
            "veg🌱on_holdred");
  auto blank = projects_.create(conn_, kUser, kProjectOwner, {.name = ""});  // a name no device would take
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().to_string(), "Validation error: Name cannot be empty");
}

TEST_F(ProjectRepositoryTest, NamesAreUniquePerOwnerKey) {
  create("Roadmap");
  create("Roadmap", "auth:https://issuer:user_2");
  // The clash surfaces as a database error, not as a validation error like the empty name.
  auto duplicate = projects_.create(conn_, kUser, kProjectOwner, {.name = "Roadmap"});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().kind(), error::ErrorKind::Database);
}

TEST_F(ProjectRepositoryTest, EveryOperationIsConfinedToUserAndOwner) {
  const project::Model mine = create("Mine");
  // Each hidden project differs from the caller in one respect only: this one in the user, the
  // next in the owner key. A query that dropped either condition would expose one of them.
  const project::Model other_user = create("Other user", kProjectOwner, 2);
  const project::Model other_owner = create("Other owner", "local:default");
  testing::exec(conn_, "INSERT INTO projects (user_id, name) VALUES (1, 'Unowned')");

  auto listed = projects_.list(conn_, kUser, kProjectOwner);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, mine.id);
  for (const project::Model& hidden : {other_user, other_owner}) {
    SCOPED_TRACE(hidden.name);
    // The same hidden id gives an empty success on reading and an error on updating. Neither
    // reveals whether the project exists for someone else.
    EXPECT_EQ(*projects_.get_by_id(conn_, kUser, kProjectOwner, hidden.id), std::nullopt);
    EXPECT_EQ(outcome(projects_.update(conn_, kUser, kProjectOwner, hidden.id, {.name = "Taken"})),
              "Not found: Project not found");
  }
  // The fragment occurs in both hidden names, so a lookup missing either condition would return a
  // hit.
  EXPECT_EQ(found("other"), "none");
  EXPECT_EQ(found("unowned"), "none");
  EXPECT_EQ(testing::value(conn_, fmt::format("SELECT name FROM projects WHERE id = {}", other_owner.id)),
            "Other owner");
}

TEST_F(ProjectRepositoryTest, FindByNameMatchesATrimmedLowercasedFragment) {
  create("Project ALPHA");
  create("abc");
  create("50% plan");
  create("back\\slash");
  create("Été été");
  struct Case {
    std::string_view query;
    std::string_view expect;
  };
  // The fragment is matched literally. Under SQL LIKE rules a_c would match abc, and 5%plan would
  // match "50% plan"; both must find nothing. The query ending in a backslash checks that this
  // character has no escape meaning. Blank queries give "none", although an empty fragment is
  // contained in every name.
  const Case kCases[] = {
      {"  Alpha\t", "Project ALPHA"},  // trimmed, case ignored
      {"   ", "none"},
      {"", "none"},
      {"a_c", "none"},  // an underscore is not a wildcard
      {"abc", "abc"},
      {"50%", "50% plan"},
      {"5%plan", "none"},  // nor is a percent sign
      {"k\\s", "back\\slash"},
      {"k\\", "back\\slash"},
      {"ÉTÉ", "Été été"},  // "été", found in the second word
      {"été é", "Été été"},  // the stored capital É is folded as the query is
      {"zzz", "none"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(found(c.query), c.expect);
  }
}

TEST_F(ProjectRepositoryTest, UpdateWritesOnlyTheGivenColumns) {
  const project::Model made = create("Roadmap");
  // Moves the time from 08:05:03.120 to 08:06:33.120, so a refreshed updated_at can be told from
  // the untouched created_at.
  clock_.advance(90s);
  auto updated = projects_.update(conn_, kUser, kProjectOwner, made.id, {.status = ProjectStatus::Archived});
  ASSERT_TRUE(updated) << outcome(updated);
  EXPECT_EQ(updated->status, ProjectStatus::Archived);
  // Setting the status to Archived does not fill archived_at; the two columns are independent
  // here.
  EXPECT_EQ(updated->archived_at, std::nullopt);
  EXPECT_EQ(updated->updated_at, clock_.now());
  EXPECT_EQ(updated->created_at, made.created_at);
  EXPECT_EQ(updated->name, "Roadmap");
  EXPECT_EQ(updated->health, ProjectHealth::Green);

  auto renamed = projects_.update(conn_, kUser, kProjectOwner, made.id,
                                  {.name = "Roadmap 2", .description = "Q3", .health = ProjectHealth::Yellow});
  ASSERT_TRUE(renamed) << outcome(renamed);
  EXPECT_EQ(renamed->name, "Roadmap 2");
  EXPECT_EQ(renamed->description, "Q3");
  // Carried over from the first update, since this one gave no status.
  EXPECT_EQ(renamed->status, ProjectStatus::Archived);
  // An empty change for an unknown id is still an error, not a silent success.
  EXPECT_EQ(outcome(projects_.update(conn_, kUser, kProjectOwner, 999, {})), "Not found: Project not found");
}

TEST_F(ProjectRepositoryTest, AnUnknownStoredStatusFailsEveryRead) {
  const project::Model made = create("Roadmap");
  // Written with a space, unlike the stored form on_hold, so it maps to no enum value. Direct SQL
  // is needed because the repository accepts only enum values.
  testing::exec(conn_, fmt::format("UPDATE projects SET status = 'on hold' WHERE id = {}", made.id));
  constexpr std::string_view kError = "Database error: Type Error: unexpected value for ProjectStatus enum: on hold";
  // One unreadable row fails the entire list instead of being skipped.
  EXPECT_EQ(outcome(projects_.list(conn_, kUser, kProjectOwner)), kError);
  EXPECT_EQ(outcome(projects_.get_by_id(conn_, kUser, kProjectOwner, made.id)), kError);
  EXPECT_EQ(outcome(projects_.find_by_name(conn_, kUser, kProjectOwner, "road")), kError);
}

}  // namespace
}  // namespace orlix::db
