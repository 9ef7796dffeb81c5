// Ask's exact answers (latest workout, workout history, personal records, stored facts) on a migrated database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "ask/ask_test_values.h"
#include "ask/fact_answer.h"
#include "ask/fact_patterns.h"
#include "ask/workout_answers.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::ask {
namespace {

using fitness::SportType;

using test_values::kOwner;
// Passed to LogCapture by the tests that check log lines. It has to match the target the answers
// log under, or those tests would find no lines.
constexpr std::string_view kTarget = "orlix_desktop::commands::qa";

using test_values::at;

// Gives each test its own migrated in-memory database and small helpers that insert rows for user
// 1. The helpers that add rows return the new id, which the tests then look for in the answer's
// source.
class ExactAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::testing::migrated_memory_copy();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // missing connection.
    ASSERT_TRUE(conn) << conn.error().to_string();
    conn_.emplace(std::move(*conn));
  }

  // ASSERT_TRUE leaves this helper alone and not the test that called it; a failed statement is
  // reported and the test goes on.
  void sql(const std::string& statement) { ASSERT_TRUE(conn_->execute_script(statement)) << statement; }
  std::int64_t count(const std::string& query) {
    auto row = db::query_first_row(*conn_, query, {});
    EXPECT_TRUE(row && *row);
    return (*row)->values().at(0).as_integer();
  }

  // Leave workout_date out to have the day worked out from started_at. Pass another owner to add a
  // row that the answers must not pick up.
  std::int64_t session(std::optional<std::string> name, SportType sport, std::string_view started_at,
                       std::optional<time::Date> workout_date = std::nullopt, std::string owner = kOwner) {
    const fitness::workout_session::Model row{.user_id = 1, .owner_key = std::move(owner), .name = std::move(name),
                                              .sport_type = sport, .workout_date = workout_date,
                                              .started_at = at(started_at), .created_at = at(started_at)};
    auto changes = fitness::workout_session::kMapping.change_set_of(row);
    // The id is taken out of the insert so that the database assigns it; otherwise the model's own
    // default would be written for each row.
    changes.take("id");
    auto stored = fitness::workout_session::kMapping.insert(*conn_, changes);
    EXPECT_TRUE(stored) << stored.error().to_string();
    // On a failed insert the expectation has already been recorded, and 0 comes back so that the
    // stored row is not read.
    return stored ? stored->id : 0;
  }
  std::int64_t exercise(std::string name) {
    const fitness::exercise::Model row{.name = std::move(name), .is_custom = true, .user_id = 1, .owner_key = kOwner,
                                       .created_at = at("2024-01-01T00:00:00Z")};
    auto changes = fitness::exercise::kMapping.change_set_of(row);
    changes.take("id");
    auto stored = fitness::exercise::kMapping.insert(*conn_, changes);
    EXPECT_TRUE(stored) << stored.error().to_string();
    return stored ? stored->id : 0;
  }
  // Sets hang on a session and an exercise, so both must be inserted first. The creation time is
  // the same for all sets; their order comes from the number.
  void add_set(std::int64_t session_id, std::int64_t exercise_id, std::int32_t number, std::int32_t reps, float kg) {
    const fitness::workout_set::Model row{.session_id = session_id, .exercise_id = exercise_id, .set_number = number,
                                          .reps = reps, .weight_kg = kg, .created_at = at("2024-03-02T10:00:00Z")};
    auto changes = fitness::workout_set::kMapping.change_set_of(row);
    changes.take("id");
    auto stored = fitness::workout_set::kMapping.insert(*conn_, changes);
    EXPECT_TRUE(stored) << stored.error().to_string();
  }
  // A real note row for facts to point at, since a fact's source note decides whether it may be
  // used.
  std::int64_t note() {
    auto rows = db::NoteRecordingRepository().create_pending_capture(
        *conn_, {.owner_key = kOwner, .file_path = "/rec/n.wav", .duration_ms = 1, .file_size_bytes = 1});
    EXPECT_TRUE(rows);
    return rows ? rows->note.id : 0;
  }

  ask::AskData data() { return ask::AskData{*conn_, 1, kOwner}; }

  // Local days are Paris days in these tests: a time of 23:30 UTC in winter already belongs to the
  // next date.
  time::testing::ZoneScope zone_{"Europe/Paris"};
  std::optional<db::Connection> conn_;
};

// "answer|source json|confidence", "nothing", or "err: message".
std::string shown(const ask::StructuredAnswer& answer) {
  // An answer has two layers: a result that may be an error and, within it, an optional that may
  // be empty. The outer one has to be checked before the inner one is read.
  if (!answer) return "err: " + answer.error().text();
  if (!*answer) return "nothing";
  return json::to_text(**answer);
}

// In Paris time this runs from 1 March 00:00:00 to 10 March 23:59:59, which is why the answers
// print 01/03/2024 and 10/03/2024 although the UTC start lies in February.
const ask::temporal::TemporalScope kEarlyMarch{"this_month", at("2024-02-29T23:00:00Z"), at("2024-03-10T22:59:59Z")};

TEST_F(ExactAnswersTest, LatestWorkoutFallsThroughWithoutSessionsAndNamesAnUnnamedOneBySport) {
  // No sessions gives "nothing" rather than an answer saying so, which leaves the question open
  // for another way of answering.
  EXPECT_EQ(shown(ask::try_latest_workout_lookup(data(), "What was my last workout?", false, std::nullopt)), "nothing");

  session(std::nullopt, SportType::Running, "2024-03-08T23:30:00Z");  // 9 March in Paris
  auto answer = ask::try_latest_workout_lookup(data(), "What was my last workout?", false, std::nullopt);
  ASSERT_TRUE(answer && *answer);
  // The session has no workout_date, so its day comes from the start time in the local zone: 23:30
  // UTC is 00:30 in Paris, hence 09/03 and not 08/03.
  EXPECT_EQ((*answer)->answer, "Your latest workout was \u201crunning\u201d on 09/03/2024.");
  EXPECT_EQ((*answer)->confidence, 1.0F);
}

TEST_F(ExactAnswersTest, LatestWorkoutPrefersASessionWithSetsAndListsThem) {
  const auto squat = exercise("Squat");
  // The spaces around the name must not show up in the answer, which quotes it as « Leg day ».
  const auto with_sets = session("  Leg day ", SportType::Strength, "2024-03-02T10:00:00Z");
  // Two sets with equal reps and weight are folded into one entry, "2 × 5 reps · 100 kg".
  add_set(with_sets, squat, 1, 5, 100);
  add_set(with_sets, squat, 2, 5, 100);
  session(std::nullopt, SportType::Running, "2024-03-05T10:00:00Z");  // newer, but without sets
  EXPECT_EQ(shown(ask::try_latest_workout_lookup(data(), "Quelle était ma dernière séance ?", true, std::nullopt)),
            R"({"answer":"Ton dernier entraînement était « Leg day », le 02/03/2024.\n• Squat : 2 × 5 reps · 100 kg",)"
            R"("source":{"type":"workout","sessionId":)" + std::to_string(with_sets) + R"(},"confidence":1.0})");
  // A window that holds only the running session.
  const ask::temporal::TemporalScope week{"this_week", at("2024-03-04T00:00:00Z"), at("2024-03-10T22:59:59Z")};
  // The session with sets was on 2 March, before this window opens. The running session is then
  // chosen, so having sets is a preference and not a condition.
  auto scoped = ask::try_latest_workout_lookup(data(), "my last workout this week", false, week);
  ASSERT_TRUE(scoped && *scoped);
  EXPECT_EQ((*scoped)->answer, "Your latest workout was \u201crunning\u201d on 05/03/2024.");
}

// "jonglage" names a sport that the lookup does not know. Ignoring the word would offer the
// running session as if it answered the question, so the lookup gives nothing instead.
TEST_F(ExactAnswersTest, AnUnsupportedSportWordSkipsTheLatestWorkoutWithOneDebugLine) {
  session(std::nullopt, SportType::Running, "2024-03-08T10:00:00Z");
  // Has to exist before the lookup runs, or the line would be written with nobody listening.
  log::testing::LogCapture logs(std::string{kTarget});
  EXPECT_EQ(shown(ask::try_latest_workout_lookup(data(), "ma dernière séance de jonglage", true, std::nullopt)), "nothing");
  // Fatal on purpose: the next lines index the first entry, which must exist.
  ASSERT_EQ(logs.lines().size(), 1U);
  EXPECT_EQ(logs.lines()[0].level, log::Level::Debug);
  EXPECT_EQ(logs.lines()[0].message, "Ask latest-workout lookup skipped an unsupported explicit sport qualifier");
}

TEST_F(ExactAnswersTest, HistoryTablesThePeriodWithEscapedCells) {
  // An empty period is itself an answer here, with full confidence and an empty id list, unlike
  // the latest-workout lookup. The question is French but the flag is false, so the reply is
  // English: the flag decides the language, not the text.
  EXPECT_EQ(shown(ask::try_workout_period_lookup(data(), "mes séances du mois en tableau", false, kEarlyMarch)),
            R"({"answer":"No structured workout is recorded between 01/03/2024 and 10/03/2024.",)"
            R"("source":{"type":"workout_history","sessionIds":[]},"confidence":1.0})");

  const auto squat = exercise("Squat");
  // A bare bar in the name would open an extra table cell, so the answer has to print it as
  // "Leg\|Day".
  const auto legs = session("Leg|Day", SportType::Strength, "2024-03-02T10:00:00Z");
  add_set(legs, squat, 1, 5, 100);
  const auto swim = session(std::nullopt, SportType::Swimming, "2024-03-05T10:00:00Z");
  // Two rows that must stay out: this one starts after the window ends on 10 March, the next lies
  // inside it but belongs to another owner.
  session("Too late", SportType::Strength, "2024-03-12T10:00:00Z");
  session("Other account", SportType::Strength, "2024-03-03T10:00:00Z", std::nullopt, "local:default");
  log::testing::LogCapture logs(std::string{kTarget});
  auto answer = ask::try_workout_period_lookup(data(), "my workouts this month as a table", false, kEarlyMarch);
  ASSERT_TRUE(answer && *answer);
  // Rows run from oldest to newest. A session without a name shows its sport, and one without sets
  // gets a note in place of exercises.
  EXPECT_EQ((*answer)->answer,
            "Here are your 2 recorded workout(s) from 01/03/2024 to 10/03/2024.\n\n"
            "| Date | Workout | Exercises |\n| --- | --- | --- |\n"
            "| 02/03/2024 | Leg\\|Day | Squat : 5 reps \u00b7 100 kg |\n"
            "| 05/03/2024 | swimming | No detailed sets |");
  // The source lists the sessions in the same order as the table rows.
  EXPECT_EQ((*answer)->source, ask::AskSource(ask::WorkoutHistorySource{{legs, swim}}));
  EXPECT_EQ(logs.messages(),
            std::vector<std::string>{"Ask answered from structured workout history sessions=2 scope=this_month"});

  // "natation" narrows the same period to swimming, so the strength session disappears and the
  // count drops from 2 to 1.
  auto french = ask::try_workout_period_lookup(data(), "mes séances de natation", true, kEarlyMarch);
  ASSERT_TRUE(french && *french);
  EXPECT_EQ((*french)->answer,
            "Voici tes 1 séance(s) enregistrée(s) du 01/03/2024 au 10/03/2024.\n\n"
            "| Date | Séance | Exercices |\n| --- | --- | --- |\n"
            "| 05/03/2024 | swimming | Aucune série détaillée |");
}

TEST_F(ExactAnswersTest, HistoryOfFourHundredSessionsIsBoundedTo366) {
  // One transaction around the 400 inserts saves a commit for each row.
  sql("BEGIN");
  for (int day = 0; day < 400; ++day) {
    // The start time is the same in every row and just workout_date moves, so the dates in the
    // table prove that workout_date takes precedence over the start time.
    session(std::nullopt, SportType::Running, "2023-01-01T10:00:00Z",
            std::chrono::sys_days{std::chrono::year{2023} / 1 / 1} + std::chrono::days{day});
  }
  sql("COMMIT");
  const ask::temporal::TemporalScope two_years{"this_month", at("2022-12-31T23:00:00Z"), at("2024-12-31T22:59:59Z")};
  auto answer = ask::try_workout_period_lookup(data(), "my workouts", false, two_years);
  ASSERT_TRUE(answer && *answer);
  const std::string& text = (*answer)->answer;
  // Searching backwards from position 0 can match at the very start only, which makes this a
  // prefix check. The count given is that of the rows shown, 366, not the 400 stored.
  EXPECT_EQ(text.rfind("Here are your 366 recorded workout(s) from 01/01/2023 to 31/12/2024.", 0), 0U) << text;
  const std::string note =
      "\n\nThis view is bounded for readability. Specify a sport or a shorter period to see every detail.";
  // Without this check, subtracting the sizes below would wrap around for a text shorter than the
  // note.
  ASSERT_GE(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  // Four line breaks lead up to the first row: two after the opening sentence, one after the
  // header and one after the rule. The 366 rows have 365 between them, and the closing note brings
  // two more, 371 in all.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 366 - 1 + 2);
  EXPECT_EQ(std::get<ask::WorkoutHistorySource>((*answer)->source).session_ids.size(), 366U);
  // The limit keeps the oldest sessions. 2023 has 365 days, so the 366th falls on 1 January 2024
  // and the following day is the first one cut.
  EXPECT_NE(text.find("| 01/01/2024 | running |"), std::string::npos);
  EXPECT_EQ(text.find("| 02/01/2024 | running |"), std::string::npos);
}

class RecordAnswersTest : public ExactAnswersTest {
 protected:
  void SetUp() override {
    // Must come first: the inserts below need the open connection.
    ExactAnswersTest::SetUp();
    squat_ = exercise("Squat");
    fran_ = exercise("Fran");
    // The values are picked so that a wrong rule gives a visibly wrong answer. Of the three Fran
    // times the best, 540, is neither the first nor the last achieved. The squat has a reps record
    // and a weight record, and the 300 kg one belongs to another owner, so it must never appear.
    sql(fmt::format(R"sql(
      INSERT INTO personal_records (id, user_id, owner_key, exercise_id, record_type, value, reps, achieved_at, created_at)
      VALUES (1, 1, '{0}', {1}, 'fastest_time', 600.0, NULL, '2024-03-01T12:00:00+00:00', '2024-03-01T12:00:00+00:00'),
             (2, 1, '{0}', {1}, 'fastest_time', 540.0, NULL, '2024-03-02T12:00:00+00:00', '2024-03-02T12:00:00+00:00'),
             (3, 1, '{0}', {1}, 'fastest_time', 700.0, NULL, '2024-03-03T12:00:00+00:00', '2024-03-03T12:00:00+00:00'),
             (4, 1, '{0}', {2}, 'reps', 20.0, 20, '2024-03-04T12:00:00+00:00', '2024-03-04T12:00:00+00:00'),
             (5, 1, '{0}', {2}, 'weight', 100.0, 5, '2024-03-02T23:30:00+00:00', '2024-03-05T12:00:00+00:00'),
             (6, 1, 'local:default', {2}, 'weight', 300.0, 1, '2024-03-02T12:00:00+00:00', '2024-03-05T12:00:00+00:00');
    )sql", kOwner, fran_, squat_));
  }
  std::int64_t squat_ = 0;
  std::int64_t fran_ = 0;
};

TEST_F(RecordAnswersTest, FastestTimeIsTheLowestAndTheFirstRequestedKindWins) {
  const std::string fran_question = "What is my Fran personal record time?";
  // For times lower is better: record 2 with 540 seconds wins and is written as 9:00. The question
  // is passed twice because there is no separate rewrite.
  EXPECT_EQ(shown(ask::try_fitness_pr_lookup(data(), fran_question, fran_question, false, false)),
            R"({"answer":"Your Fran personal record is 9:00, achieved on 02/03/2024.",)"
            R"("source":{"type":"fitness","exerciseId":)" + std::to_string(fran_) +
                R"(,"recordId":2},"confidence":1.0})");
  // No kind named: weight comes before reps. The date is the UTC day of the record.
  const std::string squat_question = "Quel est mon record au squat ?";
  auto french = ask::try_fitness_pr_lookup(data(), squat_question, squat_question, true, false);
  ASSERT_TRUE(french && *french);
  // Record 5 was set at 23:30 UTC on 2 March, already 3 March in Paris, yet 02/03 is expected.
  // Workouts above use the local day, so the two kinds of answer differ here.
  EXPECT_EQ((*french)->answer, "Ton record en Squat est 100.0 kg \u00d7 5, réalisé le 02/03/2024.");
  EXPECT_EQ((*french)->source, ask::AskSource(ask::FitnessSource{squat_, 5}));
}

TEST_F(RecordAnswersTest, TheExerciseMayComeFromTheRewrittenQuestion) {
  const std::string rewritten = "mon record au squat et en reps";
  // A follow-up that names neither an exercise nor a record finds nothing unless its signals allow the rewrite.
  EXPECT_EQ(shown(ask::try_fitness_pr_lookup(data(), "et en reps ?", rewritten, true, false)), "nothing");
  // With the last flag set, the rewrite supplies the squat and the word record. "reps" is named,
  // so the 20 reps are reported although weight would come first otherwise.
  auto answer = ask::try_fitness_pr_lookup(data(), "et en reps ?", rewritten, true, true);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->answer, "Ton record en Squat est 20 reps, réalisé le 04/03/2024.");
  // No exercise named bench was stored, so asking for a record finds nothing. In the next check
  // the exercise exists, but its name alone is not a request for a record.
  EXPECT_EQ(shown(ask::try_fitness_pr_lookup(data(), "record au bench", "record au bench", false, true)), "nothing");
  EXPECT_EQ(shown(ask::try_fitness_pr_lookup(data(), "squat", "squat", false, true)), "nothing");  // no record asked
}

TEST(FactPatternsTest, QuestionsNameTheSubjectAndPredicate) {
  // A personal record question becomes the subject "<exercise> pr" with the predicate "is",
  // whether it says PR or record; a progress question gives "status". Subjects are put in lower
  // case but keep their accents, and lose a leading article and closing punctuation: "du chantier
  // Nord." gives "chantier nord". Where two exercises are named, the last one is taken. "status ?"
  // leaves no subject and so no query.
  const struct {
    const char* question;
    std::vector<ask::FactQuery> expected;
  } cases[] = {
      {"What is my PR at squat?", {{"squat pr", "is"}}},
      {"what's my record at bench-press and at DEADLIFT", {{"deadlift pr", "is"}}},
      {"Quel est mon PR au Développé", {{"développé pr", "is"}}},
      {"Où en est le projet d'Alice ?", {{"projet d'alice", "status"}}},
      {"Where are we, on en est sur Atlas ?!", {{"atlas", "status"}}},
      {"where is it? on en est où", {{"où", "status"}}},
      {"Avancement du chantier Nord.", {{"chantier nord", "status"}}},
      {"status ?", {}},
      {"status x'); DELETE FROM facts; --", {{"x'); delete from facts; --", "status"}}},
      {"nothing to see", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::fact_queries(c.question), c.expected);
  }
}

TEST_F(ExactAnswersTest, FactsNeedTheirNoteAndMatchTheirForm) {
  const auto kept = note();
  const auto deleted = note();
  // The note is marked as deleted but its row stays, so fact 2 still points at an existing note
  // and has to be ruled out by that mark.
  sql("UPDATE notes SET deleted_at = '2024-03-01T00:00:00+00:00' WHERE id = " + std::to_string(deleted));
  // Facts 2 and 3 are newer and more confident than fact 1, but one comes from the deleted note
  // and the other has no note. The doubled quote in the fourth row is SQL for the single one in
  // "projet d'alice".
  sql(fmt::format(R"sql(
    INSERT INTO facts (id, user_id, subject, predicate, value, confidence, source_note_id, valid_from, created_at)
    VALUES (1, 1, 'squat pr', 'is', '100 kg', 0.6, {0}, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'),
           (2, 1, 'squat pr', 'is', '120 kg', 0.9, {1}, '2024-02-01T00:00:00+00:00', '2024-02-01T00:00:00+00:00'),
           (3, 1, 'squat pr', 'is', '130 kg', 0.9, NULL, '2024-02-02T00:00:00+00:00', '2024-02-02T00:00:00+00:00'),
           (4, 1, 'projet d''alice', 'status', 'En recette', 0.8, {0}, '2024-01-01T00:00:00+00:00',
            '2024-01-01T00:00:00+00:00');
  )sql", kept, deleted));

  auto squat = ask::try_fact_lookup(data(), "What is my PR at squat?");
  ASSERT_TRUE(squat && *squat);
  // The oldest and least certain fact wins because it is the one whose note is still there. Its
  // stored confidence, 0.6, is passed on instead of a fixed 1.0.
  EXPECT_EQ((*squat)->answer, "100 kg");
  EXPECT_EQ((*squat)->confidence, 0.6F);
  EXPECT_EQ((*squat)->source, ask::AskSource(ask::FactSource{1}));

  EXPECT_EQ(shown(ask::try_fact_lookup(data(), "Où en est le projet d'Alice ?")),
            R"({"answer":"En recette","source":{"type":"fact","factId":4},"confidence":0.8})");
  // The subject is compared as a plain value and matches no fact. The count afterwards shows that
  // the statement inside it was not carried out.
  EXPECT_EQ(shown(ask::try_fact_lookup(data(), "status x'); DELETE FROM facts; --")), "nothing");
  EXPECT_EQ(count("SELECT COUNT(*) FROM facts"), 4);
  // Same owner key, but user 2: facts are looked up by user, and this one has none.
  EXPECT_EQ(shown(ask::try_fact_lookup(ask::AskData{*conn_, 2, kOwner}, "What is my PR at squat?")), "nothing");
}

}  // namespace
}  // namespace orlix::ask
