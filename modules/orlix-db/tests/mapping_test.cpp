/*
 * Tests how a Mapping reads rows into records and writes ChangeSets back, using a small chores
 * table in an in-memory SQLite database. Data goes from a record or an empty change set through
 * entries that are not set, unchanged or set, into an INSERT, UPDATE or DELETE, and for insert and
 * update back into a record read from the stored row. Insert writes both set and unchanged
 * entries, whereas update writes just the set ones and uses the key entry to find the row.
 * Failures are compared as complete error texts, so rewording a message breaks these tests.
 * Triggers and a second, two-column-key table cover the cases an ordinary table cannot produce.
 */
#include "orlix/db/mapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "db_test_support.h"

namespace orlix::db {
namespace {

using testing::exec;
using testing::open_memory;
using testing::outcome;
using testing::select_row;

// A small entity declared the way entity files declare theirs.
enum class ChoreStatus { Pending, Completed };
inline constexpr auto kChoreStatusTexts = enum_table<ChoreStatus>(
    "ChoreStatus", {{ChoreStatus::Pending, "pending"}, {ChoreStatus::Completed, "completed"}});
// The parameter has no name because its value is unused: its type alone selects the table for this
// enumeration.
constexpr const auto& enum_texts(ChoreStatus) { return kChoreStatusTexts; }

// The initial values differ on purpose from some column defaults: priority starts at 0 here but at
// 3 in the schema, so a 3 in a result must have come from the database.
struct Chore {
  std::int64_t id = 0;
  std::string title;
  ChoreStatus status = ChoreStatus::Pending;
  std::int32_t priority = 0;
  bool done = false;
  std::optional<time::Date> due_on;
  time::Timestamp created_at;
};

// The first argument is the table name. Entries marked key locate the row in update and remove;
// the others are plain columns. Names must match the schema below exactly, since they are used to
// look columns up in a result.
inline constexpr Mapping kChoreMapping{
    "chores",
    key("id", &Chore::id),
    field("title", &Chore::title),
    field("status", &Chore::status),
    field("priority", &Chore::priority),
    field("done", &Chore::done),
    field("due_on", &Chore::due_on),
    field("created_at", &Chore::created_at),
};

// Only due_on may be NULL, matching the one optional member of Chore. Title is the one required
// column without a usable default, which is why the constraint failures below all name it.
constexpr const char* kSchema =
    "CREATE TABLE chores ("
    "  id integer NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "  title varchar NOT NULL,"
    "  status varchar(24) NOT NULL DEFAULT 'pending',"
    "  priority integer NOT NULL DEFAULT 3,"
    "  done boolean NOT NULL DEFAULT 0,"
    "  due_on date_text,"
    "  created_at timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP);";

class MappingTest : public ::testing::Test {
 protected:
  // Each test gets its own fixture object and so its own empty database, which makes explicit ids
  // such as 5 or 42 free to use.
  void SetUp() override { exec(conn_, kSchema); }

  // Sets the title and nothing else, leaving the key and the remaining columns to SQLite. On
  // failure the test is marked failed and a default Chore with id 0 is returned.
  Chore insert(std::string_view title) {
    ChangeSet changes = kChoreMapping.new_change_set();
    changes.set("title", title);
    auto chore = kChoreMapping.insert(conn_, changes);
    EXPECT_TRUE(chore) << chore.error().to_string();
    return chore ? *chore : Chore{};
  }
  // Reads the raw column value without going through the mapping, so a test can check the stored
  // form itself. The row must exist and the column name is pasted into the SQL as is.
  SqlValue stored(std::string_view column, std::int64_t id) {
    return select_row(conn_, "SELECT " + std::string(column) + " FROM chores WHERE id = " + std::to_string(id))
        .values()
        .at(0);
  }

  Connection conn_ = open_memory();
};

TEST_F(MappingTest, ARecordIsReadColumnByColumnWithAPrefix) {
  Row row = select_row(conn_,
                       "SELECT 7 AS c_id, 'Water plants' AS c_title, 'completed' AS c_status, 2 AS c_priority,"
                       " 1 AS c_done, NULL AS c_due_on, '2026-07-19 08:05:03' AS c_created_at");
  // The prefix is put before each column name, so id is looked up as c_id. That lets one joined
  // row carry the columns of several records.
  auto chore = kChoreMapping.read(row, "c_");
  ASSERT_TRUE(chore) << chore.error().to_string();
  EXPECT_EQ(chore->id, 7);
  EXPECT_EQ(chore->title, "Water plants");
  EXPECT_EQ(chore->status, ChoreStatus::Completed);
  EXPECT_EQ(chore->priority, 2);
  EXPECT_TRUE(chore->done);
  EXPECT_FALSE(chore->due_on.has_value());
  // The text with a space and no offset, as CURRENT_TIMESTAMP writes it, is read as UTC;
  // formatting gives the application's form with "T" and "+00:00".
  EXPECT_EQ(format_stored_date_time(chore->created_at), "2026-07-19T08:05:03+00:00");
}

// A row with only id and title fails on the first required column it lacks; a record whose other fields
// are all optional reads the same row.
TEST_F(MappingTest, APartialRowFailsOnTheFirstMissingRequiredColumn) {
  struct ChoreTitle {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> status;
    std::optional<time::Date> due_on;
  };
  // Maps fewer columns of the same table onto another record. Status and due_on are optional here,
  // so a result without those columns reads them as empty instead of failing.
  static constexpr Mapping kTitleMapping{"chores", key("id", &ChoreTitle::id), field("title", &ChoreTitle::title),
                                         field("status", &ChoreTitle::status),
                                         field("due_on", &ChoreTitle::due_on)};
  Row row = select_row(conn_, "SELECT 1 AS id, 'Water plants' AS title");
  // Fields are read in mapping order: id and title are found, and status is the first one lacking.
  EXPECT_EQ(outcome(kChoreMapping.read(row)),
            "Database error: Query Error: no column named \"status\" in the result");
  auto title = kTitleMapping.read(row);
  ASSERT_TRUE(title) << title.error().to_string();
  EXPECT_EQ(title->title, "Water plants");
  EXPECT_FALSE(title->status.has_value());
  EXPECT_FALSE(title->due_on.has_value());
}

TEST_F(MappingTest, AStoredEnumerationTextOutsideTheTableFailsTheRecord) {
  // The match is case-sensitive: "Completed" is not the table's "completed". The column has no
  // CHECK constraint, so SQLite stores the text and only the read rejects it.
  exec(conn_, "INSERT INTO chores (title, status) VALUES ('Water plants', 'Completed')");
  auto st = conn_.prepare("SELECT * FROM chores");
  ASSERT_TRUE(st);
  auto row = st->step();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(outcome(kChoreMapping.read(**row)),
            "Database error: Type Error: unexpected value for ChoreStatus enum: Completed");
}

TEST_F(MappingTest, InsertWritesSetAndUnchangedEntriesAndLeavesTheRestToDefaults) {
  struct Case {
    const char* name;
    // Receives an empty change set and fills it; check then inspects the record that insert read
    // back.
    std::function<void(ChangeSet&)> fill;
    std::string expect;  // "ok" or the error text
    std::function<void(const Chore&)> check;
  };
  const Case kCases[] = {
      {"key not set: SQLite assigns it and defaults fill the rest",
       [](ChangeSet& c) { c.set("title", "Water plants"); }, "ok",
       [](const Chore& chore) {
         EXPECT_GT(chore.id, 0);
         EXPECT_EQ(chore.status, ChoreStatus::Pending);
         // From the schema's default of 3, not from the 0 that Chore starts with.
         EXPECT_EQ(chore.priority, 3);
         EXPECT_FALSE(chore.done);
         EXPECT_FALSE(chore.due_on.has_value());
         EXPECT_GT(chore.created_at, time::Timestamp{});
       }},
      {"key set: written as given",
       [](ChangeSet& c) {
         // This row stays in the table for the status check after the loop.
         c.set("id", std::int64_t{42});
         c.set("title", "Sweep");
       },
       "ok", [](const Chore& chore) { EXPECT_EQ(chore.id, 42); }},
      {"unchanged entries are written too",
       [](ChangeSet& c) {
         // Insert treats unchanged like set, so a record taken from one place can be copied as a
         // new row. Update would skip these entries.
         c.set_unchanged("title", SqlValue("Copied"));
         c.set_unchanged("priority", SqlValue(std::int64_t{9}));
       },
       "ok",
       [](const Chore& chore) {
         EXPECT_EQ(chore.title, "Copied");
         EXPECT_EQ(chore.priority, 9);
       }},
      {"every kind written in its stored form",
       [](ChangeSet& c) {
         c.set("title", "Dust");
         c.set("status", ChoreStatus::Completed);
         c.set("done", true);
         c.set("due_on", std::optional<time::Date>(std::chrono::year{2026} / 7 / 20));
         c.set("created_at", time::Timestamp(std::chrono::sys_days{std::chrono::year{2026} / 7 / 19}));
       },
       "ok",
       [](const Chore& chore) {
         EXPECT_EQ(chore.status, ChoreStatus::Completed);
         EXPECT_TRUE(chore.done);
         ASSERT_TRUE(chore.due_on.has_value());
         EXPECT_EQ(time::format_date(*chore.due_on), "2026-07-20");
         EXPECT_EQ(format_stored_date_time(chore.created_at), "2026-07-19T00:00:00+00:00");
       }},
      {"a required column left not set breaks its constraint", [](ChangeSet&) {},
       "Database error: Execution Error: NOT NULL constraint failed: chores.title (code 1299)", nullptr},
      {"a column set to NULL is written as NULL", [](ChangeSet& c) { c.set("title", std::optional<std::string>()); },
       "Database error: Execution Error: NOT NULL constraint failed: chores.title (code 1299)", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ChangeSet changes = kChoreMapping.new_change_set();
    c.fill(changes);
    auto chore = kChoreMapping.insert(conn_, changes);
    EXPECT_EQ(outcome(chore), c.expect);
    // An empty std::function tests as false, so the cases that expect an error can pass nullptr
    // for check.
    if (chore && c.check) c.check(*chore);
  }
  // Row 42 set no status. The raw text shows that the default was stored in the same spelling the
  // enumeration table uses.
  EXPECT_EQ(stored("status", 42), SqlValue("pending"));
}

TEST_F(MappingTest, UpdateWritesOnlySetEntriesOfTheRowNamedByTheKey) {
  Chore chore = insert("Water plants");
  // A change made elsewhere after the record was read must survive: unchanged entries are not written.
  exec(conn_, "UPDATE chores SET priority = 8 WHERE id = " + std::to_string(chore.id));

  // The record still holds priority 3 while the row now holds 8. Because that entry is unchanged
  // it is left out of the UPDATE, and the 8 read back below shows both that it survived and that
  // the result comes from the row, not from the old record.
  ChangeSet changes = kChoreMapping.change_set_of(chore);
  changes.set("title", "Water all plants");
  changes.set("status", ChoreStatus::Completed);
  auto updated = kChoreMapping.update(conn_, changes);
  ASSERT_TRUE(updated) << updated.error().to_string();
  EXPECT_EQ(updated->title, "Water all plants");
  EXPECT_EQ(updated->status, ChoreStatus::Completed);
  EXPECT_EQ(updated->priority, 8);
  EXPECT_EQ(stored("status", chore.id), SqlValue("completed"));
}

TEST_F(MappingTest, ADateTimeFromTheDatabaseDefaultIsWrittenBackInTheApplicationForm) {
  exec(conn_, "INSERT INTO chores (id, title, created_at) VALUES (5, 'Sweep', '2026-07-19 08:05:03')");
  Row row = select_row(conn_, "SELECT * FROM chores WHERE id = 5");
  auto chore = kChoreMapping.read(row);
  ASSERT_TRUE(chore) << chore.error().to_string();
  ChangeSet changes = kChoreMapping.change_set_of(*chore);
  // Setting the same value still marks the entry as set, so it is written, and the write converts
  // the stored text from the space form to the "T" form. Left unchanged, the column would keep its
  // old text.
  changes.set("created_at", chore->created_at);
  ASSERT_EQ(outcome(kChoreMapping.update(conn_, changes)), "ok");
  EXPECT_EQ(stored("created_at", 5), SqlValue("2026-07-19T08:05:03+00:00"));
}

TEST_F(MappingTest, UpdateFailures) {
  Chore chore = insert("Water plants");
  struct Case {
    const char* name;
    // A function rather than a ready change set: the loop calls it twice, so update and
    // update_only each start from a fresh one.
    std::function<ChangeSet()> changes;
    const char* expect;
  };
  const Case kCases[] = {
      {"no key value",
       [] {
         ChangeSet c = kChoreMapping.new_change_set();
         c.set("title", "x");
         return c;
       },
       "Database error: Failed to get primary key from model"},
      {"key taken out",
       [&] {
         // Even a record loaded from the database cannot be updated once its key entry is gone.
         ChangeSet c = kChoreMapping.change_set_of(chore);
         (void)c.take("id");
         c.set("title", "x");
         return c;
       },
       "Database error: Failed to get primary key from model"},
      {"no row with that key",
       [] {
         ChangeSet c = kChoreMapping.new_change_set();
         // An unchanged key is enough to find the row; it need not be marked as set.
         c.set_unchanged("id", SqlValue(std::int64_t{999}));
         c.set("title", "x");
         return c;
       },
       "Database error: None of the records are updated"},
      {"nothing to write and no row with that key",
       [] {
         // With no column to write, the row is still looked for, so a missing one is reported
         // instead of passing as success.
         ChangeSet c = kChoreMapping.new_change_set();
         c.set_unchanged("id", SqlValue(std::int64_t{999}));
         return c;
       },
       "Database error: None of the records are updated"},
      {"constraint violation",
       [&] {
         ChangeSet c = kChoreMapping.change_set_of(chore);
         // An empty optional is a set entry holding NULL, unlike an entry not set, which would be
         // left out of the UPDATE.
         c.set("title", std::optional<std::string>());
         return c;
       },
       "Database error: Execution Error: NOT NULL constraint failed: chores.title (code 1299)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(kChoreMapping.update(conn_, c.changes())), c.expect);
    EXPECT_EQ(outcome(kChoreMapping.update_only(conn_, c.changes())), c.expect);
  }
  // None of the failed attempts altered the row.
  EXPECT_EQ(stored("title", chore.id), SqlValue("Water plants"));
}

// The writes that read nothing back store what the reading ones store, so either serves the same caller.
TEST_F(MappingTest, WritesWithoutReadBackStoreTheSameRows) {
  ChangeSet changes = kChoreMapping.new_change_set();
  changes.set("title", "Sweep");
  changes.set("priority", std::int32_t{5});
  auto read_back = kChoreMapping.insert(conn_, changes);
  ASSERT_TRUE(read_back) << read_back.error().to_string();
  auto id = kChoreMapping.insert_only(conn_, changes);
  ASSERT_TRUE(id) << id.error().to_string();
  // The same change set is inserted twice. It has no key entry, so SQLite assigns the next id each
  // time, and insert_only returns just that id.
  EXPECT_EQ(*id, read_back->id + 1);
  // The id is left out because it must differ, and created_at because its default may fall in
  // another second.
  const std::string columns = "SELECT title, status, priority, done, due_on FROM chores WHERE id = ";
  EXPECT_EQ(select_row(conn_, columns + std::to_string(*id)).values(),
            select_row(conn_, columns + std::to_string(read_back->id)).values());

  ChangeSet update = kChoreMapping.change_set_of(*read_back);
  update.set("status", ChoreStatus::Completed);
  // Points the change set at the second row. Only the key entry decides which row is written,
  // whatever record the set was made from, so the first row stays pending.
  update.set_unchanged("id", SqlValue(*id));
  ASSERT_EQ(outcome(kChoreMapping.update_only(conn_, update)), "ok");
  EXPECT_EQ(stored("status", *id), SqlValue("completed"));
  EXPECT_EQ(stored("status", read_back->id), SqlValue("pending"));
  // Nothing is set but the row exists, so this succeeds; the same call for a missing row is an
  // error.
  EXPECT_EQ(outcome(kChoreMapping.update_only(conn_, kChoreMapping.change_set_of(*read_back))), "ok");

  // RAISE(IGNORE) drops the insert without an SQL error, so the failure can be noticed only from
  // no row having been written.
  exec(conn_, "CREATE TRIGGER skip_insert BEFORE INSERT ON chores BEGIN SELECT RAISE(IGNORE); END;");
  EXPECT_EQ(outcome(kChoreMapping.insert_only(conn_, changes)), "Database error: None of the records are inserted");
}

TEST_F(MappingTest, UpdateWithNothingSetReturnsTheStoredRecord) {
  Chore chore = insert("Water plants");
  // No entry is set, so there is nothing to write and the result is simply the row as stored.
  auto same = kChoreMapping.update(conn_, kChoreMapping.change_set_of(chore));
  ASSERT_TRUE(same) << same.error().to_string();
  EXPECT_EQ(same->title, "Water plants");
}

// Triggers stand in for whatever can make a written row vanish or a write be skipped.
TEST_F(MappingTest, WritesWhoseRowCannotBeReadBackFail) {
  // Two situations are told apart by their error text. The AFTER triggers let the write happen and
  // then delete the row, so reading it back finds nothing; the BEFORE trigger stops the insert, so
  // no row is counted.
  exec(conn_,
       "CREATE TRIGGER vanish_on_insert AFTER INSERT ON chores WHEN NEW.title = 'vanish'"
       "  BEGIN DELETE FROM chores WHERE id = NEW.id; END;"
       "CREATE TRIGGER vanish_on_update AFTER UPDATE ON chores WHEN NEW.title = 'vanish'"
       "  BEGIN DELETE FROM chores WHERE id = NEW.id; END;"
       "CREATE TRIGGER skip_insert BEFORE INSERT ON chores WHEN NEW.title = 'skip'"
       "  BEGIN SELECT RAISE(IGNORE); END;");
  ChangeSet vanishing = kChoreMapping.new_change_set();
  vanishing.set("title", "vanish");
  EXPECT_EQ(outcome(kChoreMapping.insert(conn_, vanishing)),
            "Database error: RecordNotFound Error: Failed to find inserted item");

  ChangeSet skipped = kChoreMapping.new_change_set();
  skipped.set("title", "skip");
  EXPECT_EQ(outcome(kChoreMapping.insert(conn_, skipped)),
            "Database error: None of the records are inserted");

  // This title matches no trigger condition, so the insert goes through; the later change to
  // "vanish" sets off the update trigger.
  Chore chore = insert("Water plants");
  ChangeSet changes = kChoreMapping.change_set_of(chore);
  changes.set("title", "vanish");
  EXPECT_EQ(outcome(kChoreMapping.update(conn_, changes)),
            "Database error: RecordNotFound Error: Failed to find updated item");
}

TEST_F(MappingTest, DeleteLocatesTheRowByItsKey) {
  Chore chore = insert("Water plants");
  ChangeSet changes = kChoreMapping.change_set_of(chore);
  auto deleted = kChoreMapping.remove(conn_, changes);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, 1);
  // Removing a row that is already gone is a success with a count of 0, whereas update reports a
  // missing row as an error.
  auto again = kChoreMapping.remove(conn_, changes);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
  // A key entry that is not set is refused, so a delete without a key cannot reach other rows.
  EXPECT_EQ(outcome(kChoreMapping.remove(conn_, kChoreMapping.new_change_set())),
            "Database error: Attribute id is NotSet");
}

TEST(ChangeSetTest, EntriesMoveBetweenTheThreeStates) {
  ChangeSet changes = kChoreMapping.new_change_set();
  EXPECT_EQ(changes.entry("title").state, EntryState::NotSet);
  EXPECT_EQ(outcome(changes.value("title")), "Database error: Attribute title is NotSet");

  changes.set_unchanged("title", SqlValue("a"));
  EXPECT_EQ(changes.entry("title"), (ChangeEntry{EntryState::Unchanged, SqlValue("a")}));
  changes.set("title", "b");
  EXPECT_EQ(changes.entry("title"), (ChangeEntry{EntryState::Set, SqlValue("b")}));
  EXPECT_EQ(changes.value("title").value(), SqlValue("b"));

  // Taking an entry hands back its state and value and leaves it not set, which is how a key or
  // column is removed from a write.
  EXPECT_EQ(changes.take("title"), (ChangeEntry{EntryState::Set, SqlValue("b")}));
  EXPECT_EQ(changes.entry("title").state, EntryState::NotSet);
  EXPECT_EQ(outcome(changes.value("title")), "Database error: Attribute title is NotSet");
}

TEST(ChangeSetTest, AStoredRecordStartsWithEveryEntryUnchanged) {
  // Priority, done and created_at are not named, so they keep the initial values declared in
  // Chore.
  Chore chore{.id = 3, .title = "Dust", .status = ChoreStatus::Completed, .due_on = std::nullopt};
  ChangeSet changes = kChoreMapping.change_set_of(chore);
  for (const ChangeEntry& e : changes.entries()) EXPECT_EQ(e.state, EntryState::Unchanged);
  EXPECT_EQ(changes.entry("status").value, SqlValue("completed"));
  // Entries hold stored forms, not C++ values: an enumeration becomes its text, an empty optional
  // becomes NULL and false becomes the integer 0.
  EXPECT_EQ(changes.entry("due_on").value, SqlValue());
  EXPECT_EQ(changes.entry("done").value, SqlValue(std::int64_t{0}));
}

// Tables keyed by two columns, like note-to-tag links: SQLite cannot assign such a key.
TEST(CompositeKeyTest, AnInsertNeedsTheWholeKey) {
  struct Link {
    std::int64_t note_id = 0;
    std::int64_t tag_id = 0;
  };
  static constexpr Mapping kLinkMapping{"links", key("note_id", &Link::note_id), key("tag_id", &Link::tag_id)};
  auto conn = open_memory();
  exec(conn,
       "CREATE TABLE links (note_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, PRIMARY KEY (note_id, tag_id))");

  ChangeSet whole = kLinkMapping.new_change_set();
  whole.set("note_id", std::int64_t{1});
  whole.set("tag_id", std::int64_t{2});
  auto link = kLinkMapping.insert(conn, whole);
  ASSERT_TRUE(link) << link.error().to_string();
  EXPECT_EQ(link->tag_id, 2);

  // SQLite fills in a missing key only for a single integer primary key. Here tag_id would be
  // NULL, which its constraint forbids.
  ChangeSet half = kLinkMapping.new_change_set();
  half.set("note_id", std::int64_t{1});
  EXPECT_EQ(outcome(kLinkMapping.insert(conn, half)),
            "Database error: Execution Error: NOT NULL constraint failed: links.tag_id (code 1299)");

  // Without NOT NULL and with a default of 5, SQLite accepts a row given only note_id. The last
  // insert id is a single integer and cannot supply a two-column key, so the mapping itself must
  // report the failure.
  exec(conn, "CREATE TABLE loose_links (note_id INTEGER, tag_id INTEGER DEFAULT 5, PRIMARY KEY (note_id, tag_id))");
  static constexpr Mapping kLooseMapping{"loose_links", key("note_id", &Link::note_id),
                                         key("tag_id", &Link::tag_id)};
  ChangeSet defaulted = kLooseMapping.new_change_set();
  defaulted.set("note_id", std::int64_t{1});
  EXPECT_EQ(outcome(kLooseMapping.insert(conn, defaulted)), "Database error: Failed to unpack last_insert_id");
}

}  // namespace
}  // namespace orlix::db
