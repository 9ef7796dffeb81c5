/*
 * Pins the limits that the sync_local helpers put on scopes, kinds, state entries, revision
 * numbers and digests. The helpers are called directly, with no database connection, so a failure
 * here points at the rule itself. Where an error is expected, outcome turns the result into "ok"
 * or the error's display text, and the whole text is compared, so a change of wording fails as
 * well as a change of limit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "orlix/db/repository/sync_local.h"

namespace orlix::db {
namespace {

using testing::outcome;

// One message covers both arguments, so it does not tell which was refused. The failing rows below
// therefore break just one of the two.
constexpr std::string_view kScopeOrKind = "Database error: Custom Error: invalid local sync account scope or kind";
constexpr std::string_view kStateUpdate = "Database error: Custom Error: invalid local sync state update";

// The count is of pieces, not bytes: 255 times "é" is 255 characters but 510 bytes in UTF-8.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SyncLocalValidation, ScopeAndKindLimits) {
  struct Case {
    std::string name;
    std::string scope;
    std::string kind;
    std::string_view expect;
  };
  // The no-break row holds U+00A0 and U+3000, so a blank check that knows only ASCII white space
  // would let it through.
  const Case kCases[] = {
      {"scope of 255 characters", repeat("s", 255), "note", "ok"},
      {"scope of 256 characters", repeat("s", 256), "note", kScopeOrKind},
      {"scope of 255 two-byte characters", repeat("é", 255), "note", "ok"},  // counted in characters
      {"scope of 256 two-byte characters", repeat("é", 256), "note", kScopeOrKind},
      {"empty scope", "", "note", kScopeOrKind},
      {"scope of spaces only", "   ", "note", kScopeOrKind},
      {"scope of no-break spaces only", "\u00a0\u3000", "note", kScopeOrKind},
      {"kind of 24 characters", "local:default", repeat("k", 24), "ok"},
      {"kind of 25 characters", "local:default", repeat("k", 25), kScopeOrKind},
      {"empty kind", "local:default", "", kScopeOrKind},
      {"kind of a tab only", "local:default", "\t", kScopeOrKind},
      {"sub-object kind", "auth:issuer:subject", "recording", "ok"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(sync_local::validate_scope_and_kind(c.scope, c.kind)), c.expect);
  }
}

TEST(SyncLocalValidation, StateEntryLimits) {
  // Numbered keys keep the entries distinct. With equal keys the 17-entry case would be refused as
  // duplicates and prove nothing about the count.
  auto entries = [](std::size_t count) {
    std::vector<SyncStateEntry> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back({"key" + std::to_string(i), "v"});
    return out;
  };
  struct Case {
    std::string name;
    std::string scope;
    std::vector<SyncStateEntry> entries;
    std::string_view expect;
  };
  // The two cursor entries are not neighbours, so comparing adjacent keys would miss them. The
  // 256-character scope comes with no entries, which shows that the scope is checked even when
  // there is nothing to store, and that it fails with the state message rather than the
  // scope-or-kind one.
  const Case kCases[] = {
      {"no entries", "local:default", {}, "ok"},
      {"16 entries", "local:default", entries(16), "ok"},
      {"17 entries", "local:default", entries(17), kStateUpdate},
      {"key of 80 characters", "local:default", {{repeat("k", 80), "v"}}, "ok"},
      {"key of 81 characters", "local:default", {{repeat("k", 81), "v"}}, kStateUpdate},
      {"value of 4096 characters", "local:default", {{"k", repeat("v", 4096)}}, "ok"},
      {"value of 4097 characters", "local:default", {{"k", repeat("v", 4097)}}, kStateUpdate},
      {"value of 4096 three-byte characters", "local:default", {{"k", repeat("€", 4096)}}, "ok"},
      {"empty value", "local:default", {{"k", ""}}, "ok"},
      {"blank key", "local:default", {{" ", "v"}}, kStateUpdate},
      {"duplicate key", "local:default", {{"cursor", "1"}, {"epoch", "2"}, {"cursor", "3"}}, kStateUpdate},
      {"keys differing in case", "local:default", {{"cursor", "1"}, {"Cursor", "2"}}, "ok"},
      {"scope of 256 characters", repeat("s", 256), {}, kStateUpdate},
      {"blank scope", " ", {{"k", "v"}}, kStateUpdate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(sync_local::validate_state_entries(c.scope, c.entries)), c.expect);
  }
}

// The largest revision is still handed out, from kMax - 1, but nothing follows it: adding one to
// kMax would overflow a signed integer, so an error is returned.
TEST(SyncLocalValidation, NextRevisionStopsAtTheLargestValue) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(*sync_local::next_local_revision_or_error(0), 1);
  EXPECT_EQ(*sync_local::next_local_revision_or_error(kMax - 1), kMax);
  EXPECT_EQ(outcome(sync_local::next_local_revision_or_error(kMax)),
            "Database error: Custom Error: Local sync revision exhausted");
}

TEST(SyncLocalValidation, PlaintextDigestIsLowerCaseSha256) {
  EXPECT_EQ(sync_local::plaintext_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sync_local::plaintext_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Every byte counts, embedded NULs included.
  EXPECT_EQ(sync_local::plaintext_sha256(std::string("a\0b", 3)),
            "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

}  // namespace
}  // namespace orlix::db
