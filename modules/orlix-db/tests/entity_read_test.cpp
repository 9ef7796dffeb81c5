// How the entities of orlix-db read the rows that really occur in the database: enumeration texts read
// strictly, NULLs and missing columns, the stored date-time forms, and the values the schema's defaults give.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entity_test_support.h"
#include "orlix/db/entities/activity.h"
#include "orlix/db/entities/agent_task.h"
#include "orlix/db/entities/contact.h"
#include "orlix/db/entities/dictation.h"
#include "orlix/db/entities/fact.h"
#include "orlix/db/entities/list.h"
#include "orlix/db/entities/list_item.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/project.h"
#include "orlix/db/entities/recording.h"
#include "orlix/db/entities/setting.h"
#include "orlix/db/entities/sync_conflict.h"
#include "orlix/db/entities/sync_local_state.h"
#include "orlix/db/entities/transcription.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::exec;
using testing::migrated_memory;
using testing::outcome;
using testing::read_outcome;
using testing::value;

using Reader = std::function<std::string(Connection&, std::string_view sql)>;

// Wraps a mapping of one record type in a common function type, so that a single case table can
// hold readers for notes, projects, contacts and others.
template <class M>
Reader reader(const M& mapping) {
  // The mapping is captured by reference and must outlive the Reader. The callers pass kMapping
  // objects with static storage; a temporary would leave the reference dangling.
  return [&mapping](Connection& conn, std::string_view sql) { return read_outcome(conn, mapping, sql); };
}

class EntityReadTest : public ::testing::Test {
 protected:
  // One valid row in every table the cases read; the seeded lists 1 to 3 come with the schema.
  void SetUp() override {
    // The order matters: transcription 1 names recording 1, and note 1 names transcription 1.
    // Columns not listed, such as notes.note_type, take the table's default, which the cases below
    // then overwrite.
    exec(conn_,
         "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);"
         "INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);"
         "INSERT INTO notes (id, transcription_id, title) VALUES (1, 1, 'Seed');"
         "INSERT INTO dictations (id, raw_text, formatted_text) VALUES (1, 'a', 'A');"
         "INSERT INTO agent_tasks (id, agent_id, input_json) VALUES (1, 'note_append', '{}');"
         "INSERT INTO contacts (id, user_id, name) VALUES (1, 1, 'Alice');"
         "INSERT INTO projects (id, user_id, name) VALUES (1, 1, 'Garden');"
         "INSERT INTO user_streaks (id, user_id, streak_type, updated_at) VALUES (1, 1, 'workout', "
         "  '2026-07-19T08:05:03+00:00');"
         "INSERT INTO notifications (id, user_id, type, title, created_at) VALUES (1, 1, 'digest', 'Today', "
         "  '2026-07-19T08:05:03+00:00');"
         "INSERT INTO sync_conflicts (id, account_scope, object_id, kind, local_revision, remote_revision,"
         "  local_document_json, remote_document_json, created_at) VALUES (1, 's', 'o', 'note', 1, 2, '{}', '{}',"
         "  '2026-07-19T08:05:03+00:00');");
  }
  // Created with the fixture, before SetUp runs. Each test gets a new database, so updates made by
  // one test are not seen by another.
  Connection conn_ = migrated_memory();
};

TEST_F(EntityReadTest, AStoredEnumerationTextMustMatchExactly) {
  struct Case {
    std::string_view table, column, valid, stored;
    Reader read;
    std::string_view enumeration;
  };
  // The rejected texts differ from a valid one by letter case, a trailing space, a missing
  // underscore, another spelling or by being empty. `valid` has to be a text the column accepts,
  // because the loop writes it back.
  const Case kCases[] = {
      {"notes", "processing_status", "completed", "Completed", reader(note::kMapping), "ProcessingStatus"},
      {"notes", "processing_status", "completed", "done", reader(note::kMapping), "ProcessingStatus"},
      {"notes", "note_type", "voice", "Voice", reader(note::kMapping), "NoteType"},
      {"dictations", "content_type", "note", "Note", reader(dictation::kMapping), "ContentType"},
      {"agent_tasks", "status", "cancelled", "canceled", reader(agent_task::kMapping), "AgentTaskStatus"},
      {"lists", "list_type", "shopping", "Shopping", reader(list::kMapping), "ListType"},
      {"contacts", "preferred_channel", "none", "NONE", reader(contact::kMapping), "PreferredChannel"},
      {"projects", "status", "on_hold", "on hold", reader(project::kMapping), "ProjectStatus"},
      {"projects", "status", "on_hold", "ON_HOLD", reader(project::kMapping), "ProjectStatus"},
      {"projects", "health", "green", "green ", reader(project::kMapping), "ProjectHealth"},
      {"user_streaks", "streak_type", "workout", "Workout", reader(activity::user_streak::kMapping), "StreakType"},
      {"notifications", "priority", "normal", "Normal", reader(activity::notification::kMapping),
       "NotificationPriority"},
      {"notifications", "channel", "in_app", "In_App", reader(activity::notification::kMapping),
       "NotificationChannel"},
      {"notifications", "channel", "in_app", "inapp", reader(activity::notification::kMapping),
       "NotificationChannel"},
      {"notifications", "channel", "in_app", "", reader(activity::notification::kMapping), "NotificationChannel"},
  };
  for (const Case& c : kCases) {
    // The same assertions run for all cases, so the trace is what tells a reader which column and
    // text failed.
    SCOPED_TRACE(fmt::format("{}.{} = '{}'", c.table, c.column, c.stored));
    const std::string select = fmt::format("SELECT * FROM {} WHERE id = 1", c.table);
    // The text is placed between single quotes as it is, so a case's text must not contain a quote
    // itself.
    exec(conn_, fmt::format("UPDATE {} SET {} = '{}' WHERE id = 1", c.table, c.column, c.stored));
    // The message names the enumeration and repeats the stored text. For notes.processing_status =
    // 'done' it ends in "unexpected value for ProcessingStatus enum: done".
    EXPECT_EQ(c.read(conn_, select),
              fmt::format("Database error: Type Error: unexpected value for {} enum: {}", c.enumeration, c.stored));
    // Writing the valid text back shows that the text alone caused the error. It also repairs the
    // shared row: otherwise the note_type case would still find 'done' in processing_status and
    // fail for the wrong reason.
    exec(conn_, fmt::format("UPDATE {} SET {} = '{}' WHERE id = 1", c.table, c.column, c.valid));
    EXPECT_EQ(c.read(conn_, select), "ok");
  }
}

TEST_F(EntityReadTest, RequiredFieldsNeedAValueOptionalOnesMayBeNullOrMissing) {
  struct Case {
    const char* name;
    Reader read;
    std::string_view sql;
    std::string expect;
  };
  // Three rules are checked here. An optional field may be NULL or absent from the SELECT. A
  // required one gives a Type Error when it is NULL and a Query Error when its column is absent. A
  // value of the wrong storage class is a Query Error too, so the literal 1 is refused for
  // confidence; a BLOB in a note's metadata is the tolerated exception.
  const Case kCases[] = {
      {"a transcription without confidence and word timings", reader(transcription::kMapping),
       "SELECT id, recording_id, text, language, provider, NULL AS confidence, NULL AS word_timestamps,"
       " owner_key, created_at FROM transcriptions",
       "ok"},
      {"a transcription with no language", reader(transcription::kMapping),
       "SELECT id, recording_id, text, NULL AS language, provider, created_at FROM transcriptions",
       "Database error: Type Error: A null value was encountered while decoding language"},
      {"a confidence computed as an integer", reader(transcription::kMapping),
       "SELECT id, recording_id, text, language, provider, 1 AS confidence, created_at FROM transcriptions",
       "Database error: Query Error: column \"confidence\" holds INTEGER where REAL is expected"},
      {"a note selected without its optional columns", reader(note::kMapping),
       "SELECT id, transcription_id, title, processing_status, note_type, content_revision, created_at,"
       " updated_at FROM notes",
       "ok"},
      {"a note whose metadata is a BLOB reads with no metadata", reader(note::kMapping),
       "SELECT id, transcription_id, title, processing_status, note_type, X'00FF7B' AS metadata, content_revision,"
       " created_at, updated_at FROM notes",
       "ok"},
      {"a note whose title is a BLOB still fails", reader(note::kMapping),
       "SELECT id, transcription_id, X'00' AS title, processing_status, note_type, content_revision, created_at,"
       " updated_at FROM notes",
       "Database error: Query Error: column \"title\" holds BLOB where TEXT is expected"},
      {"a note selected without its revision", reader(note::kMapping),
       "SELECT id, transcription_id, title, processing_status, note_type, created_at, updated_at FROM notes",
       "Database error: Query Error: no column named \"content_revision\" in the result"},
      {"a dictation from before its metadata and owner columns", reader(dictation::kMapping),
       "SELECT id, raw_text, formatted_text, content_type, confidence, recipient, subject, language, created_at"
       " FROM dictations",
       "ok"},
      {"an open conflict", reader(sync_conflict::kMapping), "SELECT * FROM sync_conflicts", "ok"},
      {"a conflict with no remote header", reader(sync_conflict::kMapping),
       "SELECT id, account_scope, object_id, kind, local_revision, remote_revision, local_document_json,"
       " remote_document_json, NULL AS remote_header_json, status, created_at, resolved_at FROM sync_conflicts",
       "Database error: Type Error: A null value was encountered while decoding remote_header_json"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Compares the whole text, so a changed error message fails here as much as a changed outcome
    // does.
    EXPECT_EQ(c.read(conn_, c.sql), c.expect);
  }

  // The stored 1 of the seed row became REAL in the float column and reads as 1.0.
  auto st = conn_.prepare("SELECT * FROM transcriptions WHERE id = 1");
  ASSERT_TRUE(st);
  auto row = st->step();
  // Two checks in one: the step itself succeeded, and it delivered a row. Both must hold before
  // the double dereference below.
  ASSERT_TRUE(row && *row);
  auto seeded = transcription::kMapping.read(**row);
  // googletest evaluates the streamed message only when the check fails, so error() is not called
  // on a successful result.
  ASSERT_TRUE(seeded) << seeded.error().to_string();
  // Column affinity makes the difference from the computed-integer case above: SQLite converts an
  // integer written to a REAL column, but a literal in a SELECT keeps its INTEGER class.
  EXPECT_EQ(seeded->confidence, 1.0F);
  // SetUp did not name this column, so the seed row leaves it without a value.
  EXPECT_FALSE(seeded->word_timestamps.has_value());
}

TEST_F(EntityReadTest, StoredDateTimeFormsReadAsTheSameInstant) {
  struct Case {
    std::string_view stored;  // SQL literal written to settings.updated_at
    std::string_view select;  // how the read selects it
    std::string_view expect;  // the instant in the application's form, or the start of the error text
  };
  // Offsets are applied, so 10:05:03+02:00 is 08:05:03 in UTC, and a fraction is printed with
  // three digits here, .25 as .250. The number 1784448303 is the same instant in seconds since
  // 1970: 20,653 days of 86,400 seconds plus 29,103 seconds. It reads well as the integer that the
  // strftime case computes, but not as the digits the column keeps.
  const Case kCases[] = {
      {"'2026-07-19 08:05:03'", "updated_at", "2026-07-19T08:05:03+00:00"},  // the CURRENT_TIMESTAMP form
      {"'2026-07-19 08:05:03.25'", "updated_at", "2026-07-19T08:05:03.250+00:00"},
      {"'2026-07-19 08:05'", "updated_at", "2026-07-19T08:05:00+00:00"},
      {"'2026-07-19T08:05:03.120+00:00'", "updated_at", "2026-07-19T08:05:03.120+00:00"},
      {"'2026-07-19T08:05:03Z'", "updated_at", "2026-07-19T08:05:03+00:00"},
      {"'2026-07-19T10:05:03+02:00'", "updated_at", "2026-07-19T08:05:03+00:00"},
      // Integer seconds reach a record from computed columns: the declared types of the date-time columns
      // give them text affinity, so SQLite stores a written integer as its digits.
      {"'2026-07-19 08:05:03'", "CAST(strftime('%s', updated_at) AS INTEGER)", "2026-07-19T08:05:03+00:00"},
      {"'2026-07-19 08:05:03'", "0", "1970-01-01T00:00:00+00:00"},
      {"1784448303", "updated_at", "Database error: Query Error: column \"updated_at\" could not be decoded"},
      {"'19/07/2026'", "updated_at", "Database error: Query Error: column \"updated_at\" could not be decoded"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{} as {}", c.stored, c.select));
    // All cases use the key 'k'. OR REPLACE removes the previous case's row, so the SELECT below
    // finds the form just written.
    exec(conn_, fmt::format("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ('k', 'v', {})",
                            c.stored));
    // The expression must be given the name updated_at, because the mapping finds its columns by
    // name in the result.
    auto st = conn_.prepare(fmt::format("SELECT key, value, {} AS updated_at FROM settings WHERE key = 'k'", c.select));
    ASSERT_TRUE(st);
    auto row = st->step();
    ASSERT_TRUE(row && *row);
    // The variable has the same name as the scope that holds the mapping. This compiles because a
    // name in front of :: is looked up among namespaces and types only.
    auto setting = setting::kMapping.read(**row);
    std::string got = setting ? format_stored_date_time(setting->updated_at) : setting.error().to_string();
    // Cuts the result to the expected length, so an error case gives just the start of the message
    // and may leave out the details that follow. A shorter result is compared whole.
    EXPECT_EQ(got.substr(0, c.expect.size()), c.expect);
  }
}

TEST_F(EntityReadTest, TheTableDefaultTimeReadsAsTheInsertionTimeInUtc) {
  exec(conn_, "INSERT INTO settings (key, value) VALUES ('theme', 'dark')");
  const std::string stored = value(conn_, "SELECT updated_at FROM settings WHERE key = 'theme'");
  // Has to be an ASSERT: the substr(11) below throws when the text is shorter than that, and the
  // comparison makes sense for this layout only.
  ASSERT_EQ(stored.size(), 19u) << stored;  // YYYY-MM-DD HH:MM:SS
  auto st = conn_.prepare("SELECT * FROM settings WHERE key = 'theme'");
  ASSERT_TRUE(st);
  auto row = st->step();
  ASSERT_TRUE(row && *row);
  auto setting = setting::kMapping.read(**row);
  ASSERT_TRUE(setting) << setting.error().to_string();
  // Rebuilds the application's form from the stored text: '2026-07-19 08:05:03' becomes
  // '2026-07-19T08:05:03+00:00'. The expected value comes from the row itself, so the test does
  // not depend on the time at which it runs.
  EXPECT_EQ(format_stored_date_time(setting->updated_at), stored.substr(0, 10) + "T" + stored.substr(11) + "+00:00");
}

TEST_F(EntityReadTest, AgentTaskTimesKeepTheirOffsetWhenWrittenAndReadBackAtUtc) {
  // The record holds the instant 08:05:03 UTC together with an offset of 120 minutes. Its id is 2
  // because SetUp already used 1.
  auto changes = agent_task::kMapping.change_set_of(agent_task::Model{
      .id = 2, .agent_id = "a", .input_json = "{}",
      .created_at = OffsetDateTime{at("2026-07-19T08:05:03+00:00"), 120min}});
  auto stored = agent_task::kMapping.insert(conn_, changes);
  ASSERT_TRUE(stored) << stored.error().to_string();
  // The column holds local time plus offset, 08:05:03 + 2 h = 10:05:03+02:00, so the offset is
  // still visible in the database.
  EXPECT_EQ(value(conn_, "SELECT created_at FROM agent_tasks WHERE id = 2"), "2026-07-19T10:05:03+02:00");
  // The record that insert returns has the same instant at offset 0, so the 120 minutes do not
  // come back. The extra parentheses keep the macro from splitting its argument at the comma
  // inside the braces.
  EXPECT_EQ(stored->created_at, (OffsetDateTime{at("2026-07-19T08:05:03+00:00"), 0min}));
}

// Inserts that leave columns to the schema read back the defaults as values of the records.
TEST_F(EntityReadTest, ColumnsLeftOutOfAnInsertReadAsTheTableDefaults) {
  struct Case {
    const char* name;
    // The records have different types, so a case carries a function that does its own insert and
    // checks instead of expected values.
    std::function<void(Connection&)> run;
  };
  // Starts from an empty change set and lets `fill` name the columns to write; the others are left
  // to the schema. A failed insert is recorded and gives a default-constructed record, so the
  // checks that follow still have something to read. decay_t is needed because decltype(*stored)
  // is a reference type.
  auto insert = [](Connection& conn, const auto& mapping, std::function<void(ChangeSet&)> fill) {
    ChangeSet changes = mapping.new_change_set();
    fill(changes);
    auto stored = mapping.insert(conn, changes);
    EXPECT_TRUE(stored) << stored.error().to_string();
    return stored ? *stored : typename std::decay_t<decltype(*stored)>{};
  };
  // The functions capture `insert` by reference. They are run by the loop at the end of this test,
  // while it still exists.
  const Case kCases[] = {
      {"note",
       [&](Connection& conn) {
         auto n = insert(conn, note::kMapping, [](ChangeSet& c) {
           // Names the transcription that SetUp stored.
           c.set("transcription_id", std::int64_t{1});
           c.set("title", "Idea");
         });
         EXPECT_EQ(n.processing_status, ProcessingStatus::Completed);
         EXPECT_EQ(n.note_type, NoteType::Voice);
         EXPECT_EQ(n.content_revision, 0);
         EXPECT_FALSE(n.summary || n.embedding || n.processing_error || n.metadata || n.project_id ||
                      n.meeting_template || n.owner_key || n.deleted_at);
         // A default-constructed Timestamp is the lower bound, so this shows that a real time was
         // filled in without tying the test to the clock.
         EXPECT_GT(n.created_at, time::Timestamp{});
         // One INSERT fills both columns, and SQLite keeps the current time fixed within a
         // statement step, so exact equality can be expected.
         EXPECT_EQ(n.updated_at, n.created_at);
       }},
      {"recording",
       [&](Connection& conn) {
         // The three columns set here have no default checked; the expected 16000, 1 and
         // "local_only" must come from the table.
         auto r = insert(conn, recording::kMapping, [](ChangeSet& c) {
           c.set("file_path", "/b.wav");
           c.set("duration_ms", std::int64_t{10});
           c.set("file_size_bytes", std::int64_t{20});
         });
         EXPECT_EQ(r.sample_rate, 16000);
         EXPECT_EQ(r.channels, 1);
         EXPECT_EQ(r.sync_asset_state, "local_only");
       }},
      {"dictation",
       [&](Connection& conn) {
         auto d = insert(conn, dictation::kMapping, [](ChangeSet& c) {
           c.set("raw_text", "r");
           c.set("formatted_text", "R");
         });
         EXPECT_EQ(d.content_type, ContentType::Note);
         // A dictation starts at confidence 0, unlike a fact, which starts at 1.
         EXPECT_EQ(d.confidence, 0.0F);
       }},
      {"agent task",
       [&](Connection& conn) {
         auto t = insert(conn, agent_task::kMapping, [](ChangeSet& c) {
           c.set("agent_id", "a");
           c.set("input_json", "{}");
         });
         EXPECT_EQ(t.status, AgentTaskStatus::Pending);
         EXPECT_EQ(t.priority, 1);
         // A time filled in by the table carries no offset in its text and reads as UTC.
         EXPECT_EQ(t.created_at.offset, 0min);
       }},
      {"list item",
       [&](Connection& conn) {
         auto i = insert(conn, list_item::kMapping, [](ChangeSet& c) {
           // List 1 is one of the lists that come with the schema.
           c.set("list_id", std::int64_t{1});
           c.set("text", "milk");
         });
         EXPECT_FALSE(i.completed);
         EXPECT_EQ(i.sort_order, 0);
         EXPECT_FALSE(i.note_id || i.completed_at);
       }},
      {"contact",
       [&](Connection& conn) {
         auto c = insert(conn, contact::kMapping, [](ChangeSet& s) {
           s.set("user_id", std::int64_t{1});
           s.set("name", "Bob");
         });
         EXPECT_EQ(c.preferred_channel, PreferredChannel::Email);
         EXPECT_FALSE(c.owner_key.has_value());
       }},
      {"project",
       [&](Connection& conn) {
         auto p = insert(conn, project::kMapping, [](ChangeSet& s) {
           s.set("user_id", std::int64_t{1});
           s.set("name", "Kitchen");
         });
         EXPECT_EQ(p.status, ProjectStatus::Active);
         EXPECT_EQ(p.health, ProjectHealth::Green);
       }},
      {"fact",
       [&](Connection& conn) {
         auto f = insert(conn, fact::kMapping, [](ChangeSet& s) {
           s.set("user_id", std::int64_t{1});
           s.set("subject", "Alice");
           s.set("predicate", "likes");
           s.set("value", "tea");
         });
         EXPECT_EQ(f.confidence, 1.0F);
         // Both times are left out of the insert, so they are filled by the same statement and
         // must agree.
         EXPECT_EQ(f.valid_from, f.created_at);
       }},
      {"notification",
       [&](Connection& conn) {
         auto n = insert(conn, activity::notification::kMapping, [](ChangeSet& s) {
           s.set("user_id", std::int64_t{1});
           s.set("type", "digest");
           s.set("title", "Today");
           // The creation time is given explicitly, as in SetUp, so what the table supplies and
           // the test checks is the priority and the channel.
           s.set("created_at", at("2026-07-19T08:05:03+00:00"));
         });
         EXPECT_EQ(n.priority, activity::NotificationPriority::Normal);
         EXPECT_EQ(n.channel, activity::NotificationChannel::Push);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.run(conn_);
  }
}

TEST_F(EntityReadTest, TheSchemaListsReadAsListRecords) {
  std::vector<std::string> lists;
  auto st = conn_.prepare("SELECT * FROM lists ORDER BY id");
  ASSERT_TRUE(st);
  // A step has three outcomes: an error ends the test, an empty result ends the loop, and a row is
  // read and added.
  for (;;) {
    auto row = st->step();
    ASSERT_TRUE(row);
    if (!*row) break;
    auto l = list::kMapping.read(**row);
    ASSERT_TRUE(l) << l.error().to_string();
    // Puts a list on one line. The icon column holds a word such as "cart" here, a missing icon
    // would show as "-", and updated_at is reduced to whether it is set.
    lists.push_back(fmt::format("{} {} {} {} {}", l->id, l->name, enum_text(l->list_type), l->icon_emoji.value_or("-"),
                                l->updated_at ? "updated" : "never updated"));
  }
  // The whole vector is compared, so an additional, missing or reordered list fails as well.
  EXPECT_EQ(lists, (std::vector<std::string>{"1 groceries shopping cart never updated",
                                             "2 ideas general bulb never updated",
                                             "3 reading reading book never updated"}));
}

// Stores two rows with the same state_key under different account scopes and updates one of them.
// An update that matched by state_key alone would change both.
TEST_F(EntityReadTest, SyncLocalStateIsUpdatedByBothKeyColumns) {
  auto put = [&](std::string_view scope, std::string_view value) {
    auto stored = sync_local_state::kMapping.insert(
        conn_, sync_local_state::kMapping.change_set_of(sync_local_state::Model{
                   std::string(scope), "cursor", std::string(value), at("2026-07-19T08:05:03+00:00")}));
    EXPECT_TRUE(stored) << stored.error().to_string();
    return stored ? *stored : sync_local_state::Model{};
  };
  sync_local_state::Model first = put("acct-1", "10");
  put("acct-2", "20");

  // The change set is made from the stored record, so it contains both key columns along with the
  // new value and can identify the row.
  ChangeSet changes = sync_local_state::kMapping.change_set_of(first);
  changes.set("state_value", "11");
  ASSERT_EQ(outcome(sync_local_state::kMapping.update(conn_, changes)), "ok");
  // The result joins the columns with "|", and ORDER BY 1 sorts by account scope. acct-2 must
  // still have its 20.
  EXPECT_EQ(testing::rows(conn_, "SELECT account_scope, state_value FROM sync_local_state ORDER BY 1"),
            (std::vector<std::string>{"acct-1|11", "acct-2|20"}));
}

TEST(ContentTypeFromStringTest, ReadsTheFormattingStepsNamesLeniently) {
  struct Case {
    std::string_view name;
    ContentType expect;
  };
  // This conversion is separate from reading a stored column: "EMAIL" is accepted here, while a
  // stored 'Note' is an error. Letter case is ignored, but there is no trimming and no matching of
  // parts, so " note" and "notes" both become Other.
  const Case kCases[] = {
      {"email", ContentType::Email},     {"EMAIL", ContentType::Email},      {"Email", ContentType::Email},
      {"Message", ContentType::Sms},     {"sms", ContentType::Sms},          {"TERMINAL", ContentType::Command},
      {"command", ContentType::Command}, {"Code", ContentType::Code},        {"note", ContentType::Note},
      {"other", ContentType::Other},     {"", ContentType::Other},           {" note", ContentType::Other},
      {"notes", ContentType::Other},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_type_from_string(c.name), c.expect);
  }
}

// The stored texts are the database's contents: changing one makes existing rows unreadable.
TEST(EntityEnumTextsTest, StoredTextsInDeclaredOrder) {
  // Turns a text table into one line, such as "ProjectHealth: green,yellow,red". The comma is left
  // out while the output is still empty, so it stands between entries only.
  auto texts = [](const auto& table) {
    std::string out;
    for (const auto& e : table.entries) out += std::string(out.empty() ? "" : ",") + std::string(e.text);
    return fmt::format("{}: {}", table.type_name, out);
  };
  // Matched with `got` by position. A new enumeration needs an entry at the same place in both
  // arrays, since the loop takes its bound from this one.
  const std::string kExpected[] = {
      "ProcessingStatus: pending,processing,completed,failed",
      "NoteType: voice,keyboard,note,meeting,task,workout",
      "ContentType: note,email,sms,code,command,other",
      "AgentTaskStatus: pending,running,completed,failed,cancelled",
      "ListType: general,shopping,reading,exercises,ideas",
      "PreferredChannel: email,sms,none",
      "ProjectStatus: active,on_hold,completed,archived",
      "ProjectHealth: green,yellow,red",
      "StreakType: task_completion,workout,note_taking",
      "NotificationChannel: push,email,in_app",
      "NotificationPriority: low,normal,high,urgent",
  };
  const std::string got[] = {
      texts(kProcessingStatusTexts),           texts(kNoteTypeTexts),
      texts(kContentTypeTexts),                texts(kAgentTaskStatusTexts),
      texts(kListTypeTexts),                   texts(kPreferredChannelTexts),
      texts(kProjectStatusTexts),              texts(kProjectHealthTexts),
      texts(activity::kStreakTypeTexts),       texts(activity::kNotificationChannelTexts),
      texts(activity::kNotificationPriorityTexts),
  };
  for (std::size_t i = 0; i < std::size(kExpected); ++i) EXPECT_EQ(got[i], kExpected[i]);
}

}  // namespace
}  // namespace orlix::db
