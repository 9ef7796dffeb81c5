/*
 * Checks the helpers that turn record rows into replies, names, captures and delete actions, and
 * those that guard claims, locks and stored JSON, by feeding them small rows built in memory.
 * Helpers that need a callback get a lambda, and the claim test gets its own claim set, so the
 * order and the failures are fixed by the test itself. Results that hold a claim, and locks that
 * must end early, sit in inner blocks, because what happens at the closing brace is checked too.
 * JSON replies are compared as whole texts, so a change in key order, null handling or time format
 * fails here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "records/collection_helpers.h"
#include "records/json_helpers.h"
#include "records/sync_conflict_listing.h"
#include "orlix/json/convert.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// Rows made here differ by id alone, so an id is enough to tell which row ended up where.
fitness::workout_set::Model set_row(std::int64_t id) { return {.id = id, .session_id = 1, .exercise_id = 2, .set_number = 1}; }

TEST(CollectionHelpers, InsertedSetsFollowInsertionOrder) {
  std::unordered_map<std::int64_t, fitness::workout_set::Model> read_back = {{3, set_row(3)}, {1, set_row(1)}, {2, set_row(2)}};
  // The map has no order of its own, so the result's order can come only from the id list: {2, 3,
  // 1} must give rows 2, 3, 1.
  auto taken = take_inserted_workout_sets({2, 3, 1}, read_back);
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->size(), 3U);
  EXPECT_EQ((*taken)[0].id, 2);
  EXPECT_EQ((*taken)[2].id, 1);

  // Id 4 has no row, so the whole call fails although id 2 was found; no partial list comes back.
  auto missing = take_inserted_workout_sets({2, 4}, read_back);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Workout set not found after insert");
  // An id listed twice has no row the second time.
  EXPECT_FALSE(take_inserted_workout_sets({2, 2}, read_back));
}

TEST(CollectionHelpers, ConversionsKeepOrder) {
  const auto at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1});
  // The ids run 2, then 1, so a helper that sorted by id would show up in the text below.
  std::vector<db::list::Model> lists = {{2, "B", db::ListType::Ideas, std::nullopt, std::nullopt, at, std::nullopt},
                                        {1, "A", db::ListType::General, "d", std::nullopt, at + 1s, at + 2s}};
  // Empty optionals are written as null instead of being left out, and at + 1s appears as 00:00:01
  // with a +00:00 offset.
  EXPECT_EQ(json::to_text(list_models_to_responses(lists)),
            R"([{"id":2,"name":"B","listType":"ideas","description":null,"iconEmoji":null,)"
            R"("createdAt":"2024-05-01T00:00:00+00:00","updatedAt":null},)"
            R"({"id":1,"name":"A","listType":"general","description":"d","iconEmoji":null,)"
            R"("createdAt":"2024-05-01T00:00:01+00:00","updatedAt":"2024-05-01T00:00:02+00:00"}])");

  const auto sets = collect_set_responses({set_row(9), set_row(4)});
  ASSERT_EQ(sets.size(), 2U);
  EXPECT_EQ(sets[0].id, 9);
  EXPECT_EQ(sets[1].id, 4);

  EXPECT_EQ(*list_rows_to_names(lists), (std::vector<std::string>{"B", "A"}));
  // An error handed in where rows are expected must come out unchanged, so the caller still sees
  // the original kind and message.
  auto failed = project_rows_to_names(error::Error::not_found("x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Not found: x");

  std::vector<db::transcription::Model> transcripts(2);
  transcripts[0].text = "one";
  transcripts[1].text = "two";
  const auto texts = transcription_texts(transcripts);
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[1], "two");
  // Equal data pointers show that the texts are views into the transcript rows, not copies. The
  // rows must therefore outlive the result and stay unmodified while it is used.
  EXPECT_EQ(texts[0].data(), transcripts[0].text.data());
}

TEST(CollectionHelpers, MemoryCapturesUpToTheLimit) {
  const std::vector<int> hits = {10, 20, 30};
  // The kind given to the helper reaches this converter as the second argument of each call, which
  // is how "voice" ends up in the captures.
  auto to_capture = [](int hit, const std::string& kind) { return MemoryCapture{hit, "t", "c", kind, std::nullopt, "e"}; };
  EXPECT_EQ(take_memory_captures(hits, 2, std::string("voice"), to_capture).size(), 2U);
  // A limit above the number of hits is no error: 12 allowed and 3 present gives 3.
  const auto all = take_memory_captures(hits, 12, std::string("voice"), to_capture);
  ASSERT_EQ(all.size(), 3U);
  EXPECT_EQ(all[2].id, 30);
  EXPECT_EQ(all[2].kind, "voice");
}

// A claim set like the application state's: a claimed note stays claimed until its guard is destroyed.
struct ClaimSet {
  // Guards erase from this set through a raw pointer to its owner, so the ClaimSet must outlive
  // them and stay at the same address.
  std::set<std::int64_t> claimed;
  struct Guard {
    ClaimSet* owner;
    std::int64_t note_id;
    Guard(ClaimSet* o, std::int64_t id) : owner(o), note_id(id) {}
    // The source's owner is set to null, otherwise the moved-from guard would erase the id while
    // the new guard still holds it. Declaring this constructor also removes the copy constructor,
    // so a claim has one holder at a time.
    Guard(Guard&& other) noexcept : owner(std::exchange(other.owner, nullptr)), note_id(other.note_id) {}
    ~Guard() {
      if (owner) owner->claimed.erase(note_id);
    }
  };
  std::optional<Guard> claim(std::int64_t note_id) {
    // insert reports false when the id is already present, so claiming a held note returns nothing
    // and leaves the set as it was.
    if (!claimed.insert(note_id).second) return std::nullopt;
    // The guard is built directly inside the optional, so there is no temporary whose destructor
    // would need to be disarmed.
    return std::optional<Guard>(std::in_place, this, note_id);
  }
};

struct PendingNote {
  std::int64_t id;
  std::string title;
};

TEST(CollectionHelpers, ClaimPendingTranscriptions) {
  ClaimSet claims;
  auto elsewhere = claims.claim(2);  // being transcribed by another task
  {
    // Note 2 is held by elsewhere, and the second note 1 is refused because the first one's guard
    // is already alive. Four notes therefore leave "a" and note 3, each paired with its guard.
    auto kept = claim_pending_transcriptions(std::vector<PendingNote>{{1, "a"}, {2, "b"}, {1, "again"}, {3, "c"}},
                                             [&](std::int64_t id) { return claims.claim(id); });
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].first.title, "a");
    EXPECT_EQ(kept[1].first.id, 3);
    EXPECT_EQ(claims.claimed, (std::set<std::int64_t>{1, 2, 3}));
  }
  // Id 2 stays because elsewhere is still in scope; only the claims made inside the block are
  // gone.
  EXPECT_EQ(claims.claimed, (std::set<std::int64_t>{2}));  // released with the result
}

TEST(CollectionHelpers, BulkDeleteStopsAtTheFirstFailure) {
  // The returned type picks the outcome: a plain string is the error, an optional is the value. An
  // empty optional means that the task needs no action, which is not a failure.
  auto propose = [](int task, bool french) -> Expected<std::optional<std::string>, std::string> {
    if (task < 0) return std::string("Failed to serialize record state: bad row");
    if (task == 0) return std::optional<std::string>{};
    return std::optional<std::string>(std::to_string(task) + (french ? "fr" : "en"));
  };
  // Task 0 proposes nothing and leaves no gap, so {1, 0, 2} gives two actions.
  auto actions = bulk_delete_actions_for_tasks(std::vector<int>{1, 0, 2}, true, propose);
  ASSERT_TRUE(actions);
  EXPECT_EQ(*actions, (std::vector<std::string>{"1fr", "2fr"}));
  // Task 1 already had its action when task -1 failed; the result carries the error alone and that
  // action is dropped.
  auto failed = bulk_delete_actions_for_tasks(std::vector<int>{1, -1, 2}, false, propose);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Failed to serialize record state: bad row");
}

TEST(CollectionHelpers, TakeLockedSlot) {
  std::mutex m;
  std::optional<std::string> slot = "session";
  {
    std::unique_lock held(m);
    // defer_lock leaves the mutex alone, so this lock owns nothing. Locking m again on the thread
    // that holds it would be undefined behaviour.
    auto not_owned = std::unique_lock(m, std::defer_lock);
    // Without ownership the helper returns nothing and must leave the slot filled, which the next
    // check confirms.
    EXPECT_FALSE(take_locked_slot(std::move(not_owned), slot));
    EXPECT_EQ(slot, "session");
  }
  // An owning lock lets the value out and empties the slot, so a second taker would find nothing.
  EXPECT_EQ(take_locked_slot(std::unique_lock(m), slot), "session");
  EXPECT_FALSE(slot);
  EXPECT_TRUE(m.try_lock());  // released on return
  // The successful try_lock made this thread the owner, and a mutex must not be destroyed while it
  // is locked.
  m.unlock();
}

TEST(JsonHelpers, LenientParsingAndFallbackText) {
  struct Case {
    const char* name;
    std::optional<std::string_view> text;
    std::optional<std::string> expected;  // compact text of the value
  };
  // The object case shows that the value is written anew: blanks vanish and key a comes before b.
  // Text after a complete value, as in {} x, makes the whole input count as no value.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"object", R"( {"b":1,"a":2} )", R"({"a":2,"b":1})"},
      {"trailing_text", R"({} x)", std::nullopt},
      {"not_json", "nope", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_json_value_opt(c.text);
    EXPECT_EQ(parsed ? std::optional(json::json_value_to_string(*parsed)) : std::nullopt, c.expected);
  }
  // An optional that owns its string is accepted as well as one holding a view.
  const std::optional<std::string> owned = "[1]";
  EXPECT_TRUE(parse_json_value_opt(owned));
  EXPECT_EQ(json_text_or_empty_object(std::string(R"({"a":1})")), R"({"a":1})");
  EXPECT_EQ(json_text_or_empty_object(error::Error::parse("failed")), "{}");
}

// The type is local to this test, so the listing helper has to work with row types it does not
// know by name.
struct ConflictRow {
  std::int64_t id;
  std::string object_id;
  std::string kind;
  std::int64_t local_revision;
  std::int64_t remote_revision;
  std::string remote_header_json;
  time::Timestamp created_at;
};

// Only the deleted flag varies. The objectId and kind in this text differ from those of the second
// row, and the reply shows the row's values, so the header supplies remoteDeleted but not the
// identity.
std::string header(bool deleted) {
  return std::string(R"({"protocolVersion":1,"objectId":"o","kind":"note","schemaVersion":1,"baseRevision":1,)") +
         R"("revision":2,"keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T08:00:00+01:00","deleted":)" +
         (deleted ? "true}" : "false}");
}

TEST(SyncConflictListing, AllOrNothing) {
  const auto at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1});
  std::vector<ConflictRow> rows = {{1, "o1", "note", 3, 4, header(true), at}, {2, "o2", "task", 1, 2, header(false), at}};
  auto listed = sync_conflicts_to_responses(rows);
  ASSERT_TRUE(listed);
  // The documents stay null with documentsLoaded false. These times end in Z, unlike the list
  // replies, which end in +00:00.
  EXPECT_EQ(json::to_text(*listed),
            R"([{"id":1,"objectId":"o1","kind":"note","localRevision":3,"remoteRevision":4,"localDocument":null,)"
            R"("localSnapshotSha256":null,"remoteDocument":null,"remoteDeleted":true,"documentsLoaded":false,)"
            R"("createdAt":"2025-03-01T00:00:00Z"},)"
            R"({"id":2,"objectId":"o2","kind":"task","localRevision":1,"remoteRevision":2,"localDocument":null,)"
            R"("localSnapshotSha256":null,"remoteDocument":null,"remoteDeleted":false,"documentsLoaded":false,)"
            R"("createdAt":"2025-03-01T00:00:00Z"}])");

  // The bad header sits between two good rows, so the test shows that one unreadable row fails the
  // whole listing instead of being skipped.
  rows.insert(rows.begin() + 1, ConflictRow{3, "o3", "note", 1, 1, R"({"protocolVersion":1})", at});
  auto failed = sync_conflicts_to_responses(rows);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "invalid_conflict");
}

TEST(SyncConflictListing, StoredDocument) {
  // Blank, empty and cut-off texts all give the same error code, so a caller cannot tell them
  // apart.
  EXPECT_EQ(conflict_document_or_invalid(" \n").error(), "invalid_conflict");
  EXPECT_EQ(conflict_document_or_invalid("").error(), "invalid_conflict");
  EXPECT_EQ(conflict_document_or_invalid("{").error(), "invalid_conflict");
  EXPECT_EQ(*conflict_document_or_invalid(R"({"title":"x"})"), json::Value::parse(R"({"title":"x"})"));
}

}  // namespace
}  // namespace orlix::records
