/*
 * Checks how the custom vocabulary is put together from projects, contacts and tags, first through
 * its helpers and then against a migrated in-memory database. Candidates pass through push_term,
 * which normalises them, drops unfit or repeated ones and stops at the cap. Sources are taken in a
 * fixed order, so an earlier one wins both the spelling of a shared term and the room under the
 * cap.
 */
#include "orlix/db/repository/vocabulary.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

constexpr std::int64_t kUser = 1;
constexpr std::string_view kOwner = "auth:https://issuer:user_1";

using Terms = std::vector<std::string>;

TEST(PushTerm, NormalisesFiltersAndDeduplicates) {
  struct Case {
    std::string candidate;
    bool accepted;
    std::string stored;
  };
  // The order of the rows matters, because they share one set and one list: "ada lovelace" is
  // refused only because the first row was accepted. The length limits count bytes, from 2 to 64,
  // so "é" passes where "x" does not.
  const Case kCases[] = {
      {"  Ada \t\n Lovelace ", true, "Ada Lovelace"},
      {"ada lovelace", false, ""},  // same term in another case
      {"ADA  LOVELACE", false, ""},
      {"AI", true, "AI"},
      {"x", false, ""},    // 1 byte
      {"é", true, "é"},    // 2 bytes
      {"---", false, ""},  // no letter or digit
      {"42", true, "42"},
      {std::string(64, 'a'), true, std::string(64, 'a')},
      {std::string(65, 'b'), false, ""},                                // dropped, not cut
      {" " + std::string(63, 'c') + "  ", true, std::string(63, 'c')},  // measured after trimming
      {"ÉCOLE", true, "ÉCOLE"},
      {"école", false, ""},  // full lowercasing makes them one term
      {"", false, ""},
  };
  std::unordered_set<std::string> seen;
  Terms terms;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.candidate);
    const std::size_t before = terms.size();
    vocabulary::push_term(c.candidate, seen, terms);
    ASSERT_EQ(terms.size(), before + (c.accepted ? 1 : 0));
    if (c.accepted) {
      EXPECT_EQ(terms.back(), c.stored);
    }
  }
  // Refused candidates must leave nothing in the set, or they would block a later term without
  // being in the list themselves.
  EXPECT_EQ(seen.size(), terms.size());
}

TEST(PushTerm, StopsAtTheCap) {
  std::unordered_set<std::string> seen;
  Terms terms;
  // Of 300 distinct candidates the first 220 stay, "term 0" to "term 219". The later ones are
  // ignored without pushing out earlier ones.
  for (int i = 0; i < 300; ++i) vocabulary::push_term(fmt::format("term {}", i), seen, terms);
  ASSERT_EQ(terms.size(), vocabulary::kMaxTerms);
  EXPECT_EQ(terms.front(), "term 0");
  EXPECT_EQ(terms.back(), "term 219");
}

TEST(CommonWord, MatchesTheListInAnyCase) {
  struct Case {
    std::string_view word;
    bool common;
  };
  // The word is compared whole and as given, apart from case: "notes" does not match "note", and "
  // the" with its space does not match "the", so white space has to be removed before the call.
  const Case kCases[] = {{"the", true},    {"Work", true},   {"NOTE", true}, {"task", true},  {"item", true},
                         {"notes", false}, {"tasks", false}, {"", false},    {" the", false}, {"alpha", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(vocabulary::is_common_word(c.word), c.common);
  }
}

class BuildVocabularyTest : public ::testing::Test {
 protected:
  Terms build() { return vocabulary::build_custom_vocabulary(conn_, kUser, kOwner); }

  // The values are pasted between single quotes, so a name holding a single quote would break the
  // statement.
  void project(std::string_view name, std::string_view status = "active", std::int64_t user = kUser,
               std::string_view owner = kOwner) {
    testing::exec(conn_,
                  fmt::format("INSERT INTO projects (user_id, owner_key, name, status) VALUES ({}, '{}', '{}', '{}')",
                              user, owner, name, status));
  }
  void contact(std::string_view name, std::int64_t user = kUser, std::string_view owner = kOwner) {
    testing::exec(conn_, fmt::format("INSERT INTO contacts (user_id, owner_key, name) VALUES ({}, '{}', '{}')", user,
                                     owner, name));
  }
  void tag(std::string_view name) {
    testing::exec(conn_, fmt::format("INSERT INTO tags (name, color) VALUES ('{}', '#fff')", name));
  }

  Connection conn_ = testing::migrated_memory();
};

TEST_F(BuildVocabularyTest, NothingToOffer) { EXPECT_EQ(build(), Terms{}); }

TEST_F(BuildVocabularyTest, ProjectsThenContactsThenTags) {
  // The tags are inserted before the projects and contacts, so the expected order can only come
  // from the builder, not from insertion.
  tag("Roadmap");  // same as the project in another case: the project's spelling wins
  tag("AI");       // tags need 3 bytes
  tag("Work");
  tag("NOTE");
  tag("task");
  tag("notes");
  tag("  Kubernetes  ");
  project("ROADMAP");
  project("Old stuff", "archived");
  project("Paused", "on_hold");
  project("Done", "completed");
  project("AI");
  project("Another user", "active", 2);
  project("Other account", "active", kUser, "local:default");
  contact("  Grace   Brewster\tHopper ");
  contact("Linus");
  contact("   ");
  contact("Stranger", 2);

  Terms terms = build();
  // Four projects, three terms from two contacts and two tags. The archived project and the rows
  // of another user or account are left out, while paused and completed projects stay. A contact
  // of several words also gives its first word, so "Linus" gives one term. "Work", "NOTE" and
  // "task" fall to the common-word list, but "notes" does not.
  ASSERT_EQ(terms.size(), 9u);
  // Projects come in the database's order.
  std::sort(terms.begin(), terms.begin() + 4);
  EXPECT_EQ(terms, (Terms{"AI", "Done", "Paused", "ROADMAP", "Grace Brewster Hopper", "Grace", "Linus", "notes",
                          "Kubernetes"}));
}

TEST_F(BuildVocabularyTest, TheCapCutsOffLaterSources) {
  // 216 projects leave room for 4 of the 220 terms. The two contacts fill it with their full and
  // first names, so the tag, which would be accepted otherwise, finds no room.
  for (int i = 0; i < 216; ++i) project(fmt::format("Project {:03}", i));
  contact("Ada Lovelace");
  contact("Bob Marley");
  tag("kubernetes");
  const Terms terms = build();
  ASSERT_EQ(terms.size(), vocabulary::kMaxTerms);
  EXPECT_EQ(Terms(terms.begin() + 216, terms.end()), (Terms{"Ada Lovelace", "Ada", "Bob Marley", "Bob"}));
}

TEST_F(BuildVocabularyTest, AnUnreadableSourceContributesNothing) {
  project("Roadmap");
  project("Broken");
  // The unknown status makes the project rows unreadable as a whole, so "Roadmap" is lost with
  // "Broken". The blob name below does the same to the tags and takes "kubernetes" with it. The
  // build itself does not fail: the contacts still come through.
  testing::exec(conn_, "UPDATE projects SET status = 'frozen' WHERE name = 'Broken'");
  contact("Ada");
  tag("kubernetes");
  testing::exec(conn_, "INSERT INTO tags (name, color) VALUES (X'41424344', '#fff')");  // a blob name
  EXPECT_EQ(build(), Terms{"Ada"});
}

}  // namespace
}  // namespace orlix::db
