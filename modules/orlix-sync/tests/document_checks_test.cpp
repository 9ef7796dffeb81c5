/*
 * Exercises the small checks applied to document fields: identifier characters, UUID references,
 * stored numbers, id collections and the revision counter. The tests are independent, and the
 * first three walk tables whose rows name the expected answer for both accepted and refused input.
 */
#include "orlix/sync/document_checks.h"

#include <gtest/gtest.h>

#include <limits>

namespace orlix::sync {
namespace {

TEST(DocumentChecks, CatalogIdCharacters) {
  struct Case {
    const char* text;
    bool invalid;
  };
  // Empty text passes because it holds no character to refuse. The \xc3\xa9 pair is a UTF-8
  // letter, so letters outside ASCII count as invalid.
  const Case cases[] = {
      {"", false},          {"bench-press_v2.1:x", false}, {"ABC123", false},
      {"bench press", true}, {"\xc3\xa9lan", true},          {"a/b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(catalog_id_has_invalid_char(c.text), c.invalid);
  }
}

TEST(DocumentChecks, UuidReferences) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> ids;
    bool invalid;
  };
  // An absent id is skipped, but an empty string is invalid. "hyphen_misplaced" still has 32
  // digits and four hyphens, so only their positions give it away.
  const Case cases[] = {
      {"absent_and_hyphenated", {std::nullopt, "01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60"}, false},
      {"simple_braced_urn_upper",
       {"01954a3c8f2e7b319d4a2f6c1e0b7a60", "{01954A3C-8F2E-7B31-9D4A-2F6C1E0B7A60}",
        "urn:uuid:01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60"},
       false},
      {"valid_then_abc", {"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a60", "abc"}, true},
      {"hyphen_misplaced", {"01954a3c8-f2e-7b31-9d4a-2f6c1e0b7a60"}, true},
      {"not_hex", {"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a6g"}, true},
      {"empty_text", {""}, true},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_invalid_uuid_reference(c.ids), c.invalid);
  }
}

TEST(DocumentChecks, StoredStateNumbers) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::uint32_t> u32;
    std::optional<std::int64_t> i64;
  };
  // An empty expectation means the parser must return no value. A minus sign rules out u32 even
  // for "-0", which i64 reads as 0. The limits are tested on both sides: 4294967295 fits u32,
  // 4294967296 only i64.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"42", 42U, 42},
      {"+42", 42U, 42},
      {"-5", std::nullopt, -5},
      {"-0", std::nullopt, 0},
      {"4294967295", 4294967295U, 4294967295LL},
      {"4294967296", std::nullopt, 4294967296LL},
      {"9223372036854775807", std::nullopt, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(parse_state_u32(c.text), c.u32);
    EXPECT_EQ(parse_state_i64(c.text), c.i64);
  }
}

// The collecting functions get a type known only to this test, so they can depend on nothing but
// its id member.
struct Row {
  std::int64_t id;
};

TEST(DocumentChecks, IdSetsAndLists) {
  std::vector<Row> rows = {{3}, {1}, {3}};
  EXPECT_EQ(collect_id_set(rows), (IdSet{1, 3}));
  // Keeps order and duplicates, unlike the set above. It must come last because it moves from
  // rows.
  EXPECT_EQ(collect_ids(std::move(rows)), (std::vector<std::int64_t>{3, 1, 3}));
  EXPECT_TRUE(has_string_outside_set({"a", "b"}, {"a"}));
  EXPECT_FALSE(has_string_outside_set({"a"}, {"a", "b"}));
  EXPECT_FALSE(has_string_outside_set({}, {}));
}

TEST(DocumentChecks, LocalRevisionStopsAtTheLimit) {
  EXPECT_EQ(*next_local_revision(41), 42);
  auto exhausted = next_local_revision(std::numeric_limits<std::int64_t>::max());
  // Stops the test if a revision was returned, since error() below may only be read on failure.
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().to_string(), "Database error: Custom Error: Local sync revision exhausted");
}

}  // namespace
}  // namespace orlix::sync
