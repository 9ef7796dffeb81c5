/*
 * Turns fitness rows into finished answers through three lookups with a common pattern: read the
 * sport or exercise from the question, query the repositories, then write the text with the
 * workout_formatting functions. An empty optional means the lookup has no answer to give, while a
 * failed read returns at once through store_failure, so the caller can tell the two apart. The
 * period lookup also bounds its output by sessions, sets and characters, and one flag records that
 * a bound was reached.
 */
#include "ask/workout_answers.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ask/match_text.h"
#include "ask/workout_formatting.h"
#include "ask/workout_questions.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/enum_texts.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "records/text_helpers.h"

namespace orlix::ask {
namespace {

namespace workout_repo = fitness::workout_repo;
namespace exercise_repo = fitness::exercise_repo;
namespace pr_repo = fitness::pr_repo;

constexpr std::string_view kWorkoutAnswersLogTarget = "orlix_desktop::commands::qa";
constexpr std::uint64_t kHistorySessionRows = 367;  // one more than is shown, to tell a bounded period
constexpr std::uint64_t kHistorySetRows = 20001;    // likewise
// Characters kept of one session's exercise text, counted before Markdown escaping, which can
// lengthen the cell.
constexpr std::size_t kHistoryExercisesChars = 8000;
// Code points of the rows and the line breaks between them; the heading, table header and note
// come on top.
constexpr std::size_t kHistoryBodyChars = 48000;

std::string day_month_year(time::Date date) {
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     static_cast<int>(date.year()));
}

// Carries the period both as instants and as local dates. Since the scope's end is inclusive, its
// local date is the last day itself: a scope for yesterday has the same start and end date, where
// an end at midnight would add a day.
fitness::WorkoutWindow window_of(const temporal::TemporalScope& scope) {
  return {scope.start, scope.end, time::local_date(scope.start), time::local_date(scope.end)};
}

// The trimmed name, or the sport key of a session without one.
std::string session_label(const fitness::workout_session::Model& session) {
  if (session.name) {
    const std::string_view name = text::trim_white_space(*session.name);
    // A name made of white space alone counts as no name and falls through to the sport key.
    if (!name.empty()) return std::string(name);
  }
  return std::string(db::enum_text(session.sport_type));
}

// The names of the exercises of `sets` that the account may see, by id.
fitness::FitnessResult<ExerciseNames> exercise_names(const AskData& data,
                                                     const std::vector<fitness::workout_set::Model>& sets) {
  std::set<std::int64_t> unique;
  for (const auto& s : sets) unique.insert(s.exercise_id);
  const std::vector<std::int64_t> ids(unique.begin(), unique.end());
  auto exercises = exercise_repo::list_by_ids(data.conn, ids, data.user_id, data.owner_key);
  if (!exercises) return std::move(exercises).error();
  ExerciseNames names;
  // An id the query does not return stays out of the map; the summary then writes a generic label
  // instead of failing.
  for (auto& e : *exercises) names.emplace(e.id, std::move(e.name));
  return names;
}

// No sport means no filter on sport. An unsupported qualifier would also come out as no filter, so
// callers must turn it away before they build a query.
std::optional<fitness::SportType> sport_or_none(const SportQualifier& qualifier) {
  return qualifier.kind == SportQualifier::Kind::Sport ? qualifier.sport : std::nullopt;
}

}  // namespace

StructuredAnswer try_latest_workout_lookup(const AskData& data, std::string_view question, bool is_french,
                                           const std::optional<temporal::TemporalScope>& scope) {
  const SportQualifier qualifier = workout_sport_qualifier(question);
  // A qualifier that names no known sort of sport ends the lookup: searching without a sport
  // filter could present some other workout as the one asked for.
  if (qualifier.kind == SportQualifier::Kind::Unsupported) {
    log::debug(kWorkoutAnswersLogTarget, "Ask latest-workout lookup skipped an unsupported explicit sport qualifier");
    return std::optional<AskResponse>();
  }
  fitness::SessionWindowQuery query{.sport_type = sport_or_none(qualifier)};
  if (scope) query.window = window_of(*scope);

  // The first pass accepts sessions with sets; the second, with false, runs when the first finds
  // none, so a session with sets wins over a more recent one without.
  auto session = workout_repo::find_session_in_window(data.conn, data.user_id, data.owner_key, query, true);
  if (!session) return store_failure(session.error());
  // Kept before the second pass overwrites session, because the check on the set list further down
  // depends on which pass succeeded.
  const bool found_with_sets = session->has_value();
  if (!found_with_sets) {
    session = workout_repo::find_session_in_window(data.conn, data.user_id, data.owner_key, query, false);
    if (!session) return store_failure(session.error());
    if (!session->has_value()) return std::optional<AskResponse>();
  }
  const auto& found = **session;

  auto sets = workout_repo::list_sets(data.conn, found.id);
  if (!sets) return store_failure(sets.error());
  // The sets are read separately from the session. If a session chosen for having sets now shows
  // none, the two reads disagree and the lookup gives no answer; a session from the second pass
  // may go on with an empty list.
  if (found_with_sets && sets->empty()) return std::optional<AskResponse>();
  auto names = exercise_names(data, *sets);
  if (!names) return store_failure(names.error());

  const std::string label = session_label(found);
  const std::string date = day_month_year(found.effective_workout_date());
  std::string lines;
  for (const std::string& line : records::bullet_lines(summarize_workout_sets(*sets, *names, is_french))) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  std::string answer;
  if (is_french) {
    answer = fmt::format("Ton dernier entraînement était « {} », le {}.", label, date);
  } else {
    answer = fmt::format("Your latest workout was \u201c{}\u201d on {}.", label, date);
  }
  if (!lines.empty()) answer += "\n" + lines;

  log::debug(kWorkoutAnswersLogTarget, "Ask answered from the structured latest workout");
  return std::optional<AskResponse>(AskResponse{std::move(answer), WorkoutSource{found.id}, 1.0F});
}

StructuredAnswer try_workout_period_lookup(const AskData& data, std::string_view question, bool is_french,
                                           const temporal::TemporalScope& scope) {
  const SportQualifier qualifier = workout_sport_qualifier(question);
  if (qualifier.kind == SportQualifier::Kind::Unsupported) return std::optional<AskResponse>();
  const fitness::WorkoutWindow window = window_of(scope);
  const std::string first_day = day_month_year(window.start_date);
  const std::string last_day = day_month_year(window.end_date);

  auto sessions = workout_repo::list_sessions_in_window(
      data.conn, data.user_id, data.owner_key, {.window = window, .sport_type = sport_or_none(qualifier)},
      kHistorySessionRows);
  if (!sessions) return store_failure(sessions.error());
  bool bounded = false;
  // Reaching the limit proves that the period holds at least 367 sessions. The extra row served as
  // the probe and is dropped; a period with exactly 366 stays unmarked.
  if (sessions->size() == kHistorySessionRows) {
    sessions->pop_back();
    bounded = true;
  }

  std::vector<std::int64_t> session_ids;
  for (const auto& s : *sessions) session_ids.push_back(s.id);
  auto sets = workout_repo::list_sets_for_sessions(data.conn, data.user_id, data.owner_key, session_ids,
                                                   kHistorySetRows);
  if (!sets) return store_failure(sets.error());
  if (sets->size() == kHistorySetRows) {
    sets->pop_back();
    bounded = true;
  }
  // Names are looked up before the loop below moves the sets out of the list.
  auto names = exercise_names(data, *sets);
  if (!names) return store_failure(names.error());
  std::map<std::int64_t, std::vector<fitness::workout_set::Model>> sets_by_session;
  for (auto& s : *sets) sets_by_session[s.session_id].push_back(std::move(s));

  std::string body;
  std::size_t body_chars = 0;
  std::vector<std::int64_t> shown;
  for (const auto& session : *sessions) {
    // The map's operator[] gives an empty group to a session without sets, which leads to the
    // no-details text below.
    const auto lines = summarize_workout_sets(sets_by_session[session.id], *names, is_french);
    std::string exercises;
    for (const std::string& line : lines) exercises += (exercises.empty() ? "" : " ; ") + line;
    if (lines.empty()) exercises = is_french ? "Aucune série détaillée" : "No detailed sets";
    // The exercise text is cut before it is escaped, so the cut cannot part a backslash from the
    // character it protects.
    const std::string row = fmt::format("| {} | {} | {} |", day_month_year(session.effective_workout_date()),
                                        markdown_table_cell(session_label(session)),
                                        markdown_table_cell(truncate_chars(exercises, kHistoryExercisesChars)));
    const std::size_t row_chars = text::count_code_points(row);
    const std::size_t separator = body.empty() ? 0 : 1;
    // Rows are added whole. With 47950 characters in the body, a row of 100 would need 47950 + 1 +
    // 100 = 48051, so the loop stops there; later rows are not tried even if shorter, which keeps
    // the table an unbroken run from the first session.
    if (body_chars + separator + row_chars > kHistoryBodyChars) {
      bounded = true;
      break;
    }
    if (separator) body += '\n';
    body += row;
    body_chars += separator + row_chars;
    shown.push_back(session.id);
  }

  std::string answer;
  // An empty period still gets a complete answer, with a source that lists no session, unlike the
  // latest-workout lookup, which gives none.
  if (sessions->empty()) {
    answer = is_french
                 ? fmt::format("Aucun entraînement structuré n\u2019est enregistré entre le {} et le {}.", first_day,
                               last_day)
                 : fmt::format("No structured workout is recorded between {} and {}.", first_day, last_day);
  } else {
    const std::string_view note =
        !bounded ? ""
        : is_french
            ? "\n\nVue limitée pour rester lisible. Précise le sport ou une période plus courte pour obtenir tous les "
              "détails."
            : "\n\nThis view is bounded for readability. Specify a sport or a shorter period to see every detail.";
    answer = is_french ? fmt::format("Voici tes {} séance(s) enregistrée(s) du {} au {}.\n\n| Date | Séance | Exercices "
                                     "|\n| --- | --- | --- |\n{}{}",
                                     sessions->size(), first_day, last_day, body, note)
                       : fmt::format("Here are your {} recorded workout(s) from {} to {}.\n\n| Date | Workout | "
                                     "Exercises |\n| --- | --- | --- |\n{}{}",
                                     sessions->size(), first_day, last_day, body, note);
  }

  log::debug(kWorkoutAnswersLogTarget, "Ask answered from structured workout history sessions={} scope={}", sessions->size(),
             scope.label);
  return std::optional<AskResponse>(AskResponse{std::move(answer), WorkoutHistorySource{std::move(shown)}, 1.0F});
}

StructuredAnswer try_fitness_pr_lookup(const AskData& data, std::string_view question,
                                       std::string_view rewritten_question, bool is_french,
                                       bool followup_names_exercise_metric_or_count) {
  // The rewritten question decides whether a record is wanted at all, so a short follow-up can
  // qualify through its rewriting. The exercise is then sought in the user's own words first.
  if (!question_asks_for_pr(rewritten_question)) return std::optional<AskResponse>();
  auto exercises = exercise_repo::list_visible(data.conn, data.user_id, data.owner_key);
  if (!exercises) return store_failure(exercises.error());
  auto exercise = match_exercise_name(*exercises, question);
  if (!exercise && (question_asks_for_pr(question) || followup_names_exercise_metric_or_count)) {
    exercise = match_exercise_name(*exercises, rewritten_question);
  }
  if (!exercise) return std::optional<AskResponse>();

  // Kinds are tried in the order requested and the first with a record answers. For a question
  // about time, a missing fastest time leads on to best pace.
  for (const fitness::RecordType type : requested_record_types(question, rewritten_question)) {
    auto record = pr_repo::best_record(data.conn, data.user_id, data.owner_key, exercise->id, type);
    if (!record) return store_failure(record.error());
    if (!*record) continue;
    const std::string date =
        day_month_year(time::Date{std::chrono::floor<std::chrono::days>((*record)->achieved_at)});
    const std::string metric = format_record_metric(**record, is_french);
    std::string answer = is_french
                             ? fmt::format("Ton record en {} est {}, réalisé le {}.", exercise->name, metric, date)
                             : fmt::format("Your {} personal record is {}, achieved on {}.", exercise->name, metric,
                                           date);
    log::debug(kWorkoutAnswersLogTarget, "Ask answered from a structured fitness personal record");
    return std::optional<AskResponse>(
        AskResponse{std::move(answer), FitnessSource{exercise->id, (*record)->id}, 1.0F});
  }
  return std::optional<AskResponse>();
}

}  // namespace orlix::ask
