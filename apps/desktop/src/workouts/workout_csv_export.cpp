/*
 * Builds two CSV texts in memory, one for workouts and one for personal records. Each export takes
 * the owner key from the capture context and the user id from the state, reads through a pooled
 * connection, and appends line by line to the reply's own string. The headers are fixed text, so
 * the order of the append calls must match them column for column.
 */
#include "workouts/workout_csv_export.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/csv_fields.h"
#include "records/fitness_responses.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"

namespace orlix::workouts {
namespace {

// Limits the sessions or records read, not the lines written: 10000 sessions of 20 sets each would
// give 200000 lines.
constexpr std::uint64_t kMaxExportedRows = 10000;
// The number of columns from set_id to notes in the header, equal to the calls in
// append_set_columns. Adding a set column means changing the header, that function and this number
// together, or sessions without sets get lines of a different length.
constexpr std::size_t kSetColumns = 33;

// 41 columns: 8 filled by append_session_columns, then 33 for the set.
constexpr std::string_view kWorkoutHeader =
    "session_id,session_name,sport_type,note_id,workout_date,started_at,ended_at,session_duration_seconds,"
    "set_id,exercise_id,set_number,block_index,block_label,round_number,sequence_number,reps,weight_kg,rpe,rir,"
    "tempo,duration_seconds,distance_meters,height_meters,pace_sec_per_km,speed_kmh,split_time_seconds,"
    "rest_seconds,heart_rate_avg,heart_rate_max,power_watts,calories,cadence_rpm,stroke_rate,stroke_count,swolf,"
    "rowing_spm,drag_factor,is_warmup,is_pr,is_failed,notes\n";

// Nine columns, filled in this order by the loop in personal_records_csv_export.
constexpr std::string_view kRecordHeader =
    "id,exercise_id,record_type,value,reps,weight_kg,set_id,achieved_at,improvement_percent\n";

using records::exports::CsvLine;
using records::exports::export_file_name;

// Repeated at the start of each set's line, so every line can be read without its neighbours. The
// fallback date is floored, not truncated, so an instant before 1970 still falls on its own day
// and not the next.
void append_session_columns(CsvLine& line, const fitness::workout_session::Model& s) {
  line.integer(s.id);
  line.text(s.name);
  line.word(db::enum_text(s.sport_type));
  line.integer(s.note_id);
  // Without a stored date, the UTC day of the start: the export does not depend on where it runs.
  line.date(s.workout_date ? *s.workout_date : time::Date(std::chrono::floor<std::chrono::days>(s.started_at)));
  line.instant(s.started_at);
  line.instant(s.ended_at);
  line.integer(s.duration_seconds);
}

// The calls follow the header's order from set_id on; swapping two would put values under the
// wrong names without any error.
void append_set_columns(CsvLine& line, const fitness::workout_set::Model& s) {
  line.integer(s.id);
  line.integer(s.exercise_id);
  line.integer(s.set_number);
  line.integer(s.block_index);
  line.text(s.block_label);
  line.integer(s.round_number);
  line.integer(s.sequence_number);
  line.integer(s.reps);
  line.decimal(s.weight_kg);
  line.decimal(s.rpe);
  line.integer(s.rir);
  line.text(s.tempo);
  line.integer(s.duration_seconds);
  line.decimal(s.distance_meters);
  line.decimal(s.height_meters);
  line.integer(s.pace_sec_per_km);
  line.decimal(s.speed_kmh);
  line.integer(s.split_time_seconds);
  line.integer(s.rest_seconds);
  line.integer(s.heart_rate_avg);
  line.integer(s.heart_rate_max);
  line.integer(s.power_watts);
  line.integer(s.calories);
  line.integer(s.cadence_rpm);
  line.integer(s.stroke_rate);
  line.integer(s.stroke_count);
  line.integer(s.swolf);
  line.integer(s.rowing_spm);
  line.integer(s.drag_factor);
  line.boolean(s.is_warmup);
  line.boolean(s.is_pr);
  line.boolean(s.is_failed);
  line.text(s.notes);
}

}  // namespace

WorkoutResult<records::CsvExportResponse> workouts_csv_export(const app::AppState& state) {
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto sessions = fitness::workout_repo::list_sessions(**conn, state.user().id, owner_key, kMaxExportedRows);
  if (!sessions) return fitness_failure(sessions.error());

  records::CsvExportResponse reply{.csv = std::string(kWorkoutHeader)};
  for (const auto& session : *sessions) {
    // Runs one query per session on the same connection. If one fails, the text built so far is
    // discarded and only the error is returned.
    auto sets = fitness::workout_repo::list_sets(**conn, session.id);
    if (!sets) return fitness_failure(sets.error());
    // Keeps a session without sets in the export: 8 session fields and 33 empty ones make the full
    // 41. The loop below then has nothing to add, so the session is not written twice.
    if (sets->empty()) {
      CsvLine line(reply.csv);
      append_session_columns(line, session);
      for (std::size_t i = 0; i < kSetColumns; ++i) line.empty();
      line.end();
      ++reply.row_count;
    }
    for (const auto& set : *sets) {
      CsvLine line(reply.csv);
      append_session_columns(line, session);
      append_set_columns(line, set);
      line.end();
      // Counts data lines without the header. A session with 3 sets and another with none give 4.
      ++reply.row_count;
    }
  }
  reply.filename = export_file_name("workouts_export_", state.clock().now());
  return reply;
}

WorkoutResult<records::CsvExportResponse> personal_records_csv_export(const app::AppState& state) {
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto records = fitness::pr_repo::list_recent(**conn, state.user().id, owner_key, kMaxExportedRows);
  if (!records) return fitness_failure(records.error());

  records::CsvExportResponse reply{.csv = std::string(kRecordHeader)};
  // Lines keep the order in which the repository returned the records.
  for (const auto& record : *records) {
    CsvLine line(reply.csv);
    line.integer(record.id);
    line.integer(record.exercise_id);
    line.word(records::record_type_export_name(record.record_type));
    line.decimal(record.value, 2);
    line.integer(record.reps);
    line.decimal(record.weight_kg, 2);
    line.integer(record.set_id);
    line.instant(record.achieved_at);
    line.decimal(record.improvement_percent, 1);
    line.end();
  }
  // The loop writes exactly one line per record, so the size is the line count; the header is
  // again left out.
  reply.row_count = records->size();
  reply.filename = export_file_name("prs_export_", state.clock().now());
  return reply;
}

}  // namespace orlix::workouts
