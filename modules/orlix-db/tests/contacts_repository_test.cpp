/*
 * Checks how contacts are listed, fetched, created and searched by name, on an in-memory database
 * that already has the schema. The fixture seeds rows that differ in user and owner, so a query
 * that forgets either condition returns a row too many. The repository is handed the connection on
 * each call and takes its time from a clock the test controls, which lets stored timestamps be
 * compared exactly.
 */
#include "orlix/db/repository/contacts.h"

#include <gtest/gtest.h>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::outcome;

// Must equal the owner_key text in the seed rows, because a contact is visible only when both the
// user id and this key match.
constexpr std::string_view kContactOwner = "auth:https://issuer:user_1";

class ContactRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // For user 1 under kContactOwner only rows 1 and 5 are visible. Row 2 has another user, row 3
    // another owner and row 4 no owner at all. Row 5 names no channel, so that the column default
    // applies.
    testing::exec(
        conn_,
        "INSERT INTO contacts (id, user_id, owner_key, name, email, preferred_channel) VALUES "
        "(1, 1, 'auth:https://issuer:user_1', 'Ada Lovelace', 'ada@example.com', 'sms'),"
        "(2, 2, 'auth:https://issuer:user_1', 'Other user', NULL, 'email'),"
        "(3, 1, 'local:default', 'Other owner', NULL, 'email'),"
        "(4, 1, NULL, 'Unowned', NULL, 'email');"
        "INSERT INTO contacts (id, user_id, owner_key, name) VALUES (5, 1, 'auth:https://issuer:user_1', 'Bob');");
  }

  // The name of the contact found for `name`, or "none".
  std::string found(std::string_view name, std::string_view owner = kContactOwner, std::int64_t user_id = 1) {
    auto hit = contacts_.find_by_name(conn_, user_id, owner, name);
    // A failed lookup also ends as "none" below. This check records the failure, so an error
    // cannot pass for a contact that was not found.
    EXPECT_TRUE(hit) << outcome(hit);
    return hit && *hit ? (*hit)->name : "none";
  }

  Connection conn_ = testing::migrated_memory();
  // Declared before contacts_, which is built from it: members are constructed in the order of
  // their declaration.
  testing::ManualClock clock_{testing::at("2026-07-19T08:05:03.123+00:00")};
  ContactRepository contacts_{clock_};
};

TEST_F(ContactRepositoryTest, ReadsOnlyTheUsersContactsUnderTheOwner) {
  auto listed = contacts_.list(conn_, 1, kContactOwner);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 2u);
  std::vector<std::string> names{(*listed)[0].name, (*listed)[1].name};
  // Sorted first because the test does not fix the order in which the list arrives.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ada Lovelace", "Bob"}));

  auto ada = contacts_.get_by_id(conn_, 1, kContactOwner, 1);
  ASSERT_TRUE(ada && *ada) << outcome(ada);
  EXPECT_EQ((*ada)->email, "ada@example.com");
  EXPECT_EQ((*ada)->preferred_channel, PreferredChannel::Sms);
  auto bob = contacts_.get_by_id(conn_, 1, kContactOwner, 5);
  ASSERT_TRUE(bob && *bob);
  EXPECT_EQ((*bob)->preferred_channel, PreferredChannel::Email);  // the column default

  // Rows 2, 3 and 4 exist but belong to others, and 99 does not exist. All give the same empty
  // result and no error, so a caller cannot tell a foreign contact from an absent one.
  for (std::int64_t hidden : {2, 3, 4, 99}) {
    SCOPED_TRACE(hidden);
    EXPECT_EQ(*contacts_.get_by_id(conn_, 1, kContactOwner, hidden), std::nullopt);
  }
  EXPECT_TRUE(contacts_.list(conn_, 7, kContactOwner)->empty());
}

TEST_F(ContactRepositoryTest, AnUnknownChannelFailsTheWholeList) {
  // Only row 5 gets the unknown value. The list fails because it reads that row, while fetching
  // contact 1 still works.
  testing::exec(conn_, "UPDATE contacts SET preferred_channel = 'fax' WHERE id = 5");
  constexpr std::string_view kError = "Database error: Type Error: unexpected value for PreferredChannel enum: fax";
  EXPECT_EQ(outcome(contacts_.list(conn_, 1, kContactOwner)), kError);
  EXPECT_EQ(outcome(contacts_.get_by_id(conn_, 1, kContactOwner, 5)), kError);
  EXPECT_EQ(outcome(contacts_.get_by_id(conn_, 1, kContactOwner, 1)), "ok");
}

TEST_F(ContactRepositoryTest, CreateStoresTheContactUnderTheCaller) {
  // The empty name and the spaces around the address are kept as given. None is stored as a choice
  // of its own and does not fall back to the column default.
  auto made = contacts_.create(conn_, 1, kContactOwner,
                               {.name = "", .email = " ana@example.com ", .preferred_channel = PreferredChannel::None});
  ASSERT_TRUE(made) << outcome(made);
  // The id is copied from the result because the database assigns it. The clock does not move on
  // its own, so both timestamps equal now().
  EXPECT_EQ(*made, (contact::Model{.id = made->id, .user_id = 1, .owner_key = std::string(kContactOwner), .name = "",
                                   .email = " ana@example.com ", .phone = std::nullopt,
                                   .preferred_channel = PreferredChannel::None, .notes = std::nullopt,
                                   .created_at = clock_.now(), .updated_at = clock_.now()}));
  EXPECT_EQ(contacts_.get_by_id(conn_, 1, kContactOwner, made->id).value(), *made);
  EXPECT_EQ(contacts_.get_by_id(conn_, 2, kContactOwner, made->id).value(), std::nullopt);
}

TEST_F(ContactRepositoryTest, FindByNameMatchesAFragmentLiterally) {
  testing::exec(conn_,
                "INSERT INTO contacts (user_id, owner_key, name) VALUES "
                "(1, 'auth:https://issuer:user_1', 'ALICE'), (1, 'auth:https://issuer:user_1', '50% off_shop'),"
                "(1, 'auth:https://issuer:user_1', 'ÉLODIE ŒUVRARD');");
  struct Case {
    std::string_view name;
    std::string_view expect;
  };
  // As a LIKE pattern "a%e" would match "Ada Lovelace" and "_" any name, so the expected results
  // hold only if both signs are taken literally. Case is ignored beyond ASCII too, spaces are not
  // trimmed (" ada" finds nothing), and empty text finds nothing although every name contains it.
  const Case kCases[] = {
      {"LOVELACE", "Ada Lovelace"}, {"alice", "ALICE"},       {"a%e", "none"},  // no wildcard
      {"0% o", "50% off_shop"},     {"_", "50% off_shop"},     {"f_s", "50% off_shop"},
      {"\\", "none"},               {" ada", "none"},          {"", "none"},
      {"other user", "none"},       {"other owner", "none"},   {"élodie œ", "ÉLODIE ŒUVRARD"},
      {"Élodie", "ÉLODIE ŒUVRARD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found(c.name), c.expect);
  }
  // The same texts gave "none" above. With the matching owner or user they are found, so the
  // filter and not the text hid them.
  EXPECT_EQ(found("other owner", "local:default"), "Other owner");
  EXPECT_EQ(found("other user", kContactOwner, 2), "Other user");
}

}  // namespace
}  // namespace orlix::db
