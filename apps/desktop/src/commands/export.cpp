// The export commands: the caller's tasks, workouts (one row per set) and personal records as CSV text with a
// suggested file name. Nothing is written to disk; the front end decides where the text goes.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "commands/all.h"
#include "commands/blocking_command.h"
#include "records/command_replies.h"
#include "records/csv_fields.h"
#include "records/fitness_responses.h"
#include "records/reply_body.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/tasks/repository/task_repo.h"
#include "records/task_response.h"
#include "tasks/task_scope.h"

namespace orlix::commands {
namespace {

constexpr std::uint64_t kMaxExportedRows = 10000;
constexpr std::size_t kSetColumns = 33;

constexpr std::string_view kWorkoutHeader =
    "session_id,session_name,sport_type,note_id,workout_date,started_at,ended_at,session_duration_seconds,"
    "set_id,exercise_id,set_number,block_index,block_label,round_number,sequence_number,reps,weight_kg,rpe,rir,"
    "tempo,duration_seconds,distance_meters,height_meters,pace_sec_per_km,speed_kmh,split_time_seconds,"
    "rest_seconds,heart_rate_avg,heart_rate_max,power_watts,calories,cadence_rpm,stroke_rate,stroke_count,swolf,"
    "rowing_spm,drag_factor,is_warmup,is_pr,is_failed,notes\n";

constexpr std::string_view kTaskHeader =
    "id,title,description,status,priority,assignee,due_date,due_time,created_at,completed_at\n";

constexpr std::string_view kRecordHeader =
    "id,exercise_id,record_type,value,reps,weight_kg,set_id,achieved_at,improvement_percent\n";

// "{prefix}YYYYMMDD_HHMMSS.csv" in UTC.
std::string export_file_name(std::string_view prefix, time::Timestamp now) {
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(now - day));
  return fmt::format("{}{:04}{:02}{:02}_{:02}{:02}{:02}.csv", prefix, static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

// Appends `v` in fixed notation: the shortest digits that read back as the same 32-bit value when `decimals`
// is absent, else exactly that many decimals rounded from the exact value (ties to even).
void append_fixed(std::string& out, float v, std::optional<int> decimals = std::nullopt) {
  char buffer[128];
  const auto written = decimals ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, *decimals)
                                : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  if (written.ec == std::errc()) out.append(buffer, written.ptr);
}

// One CSV line under construction: each call appends one field, separated by commas.
class CsvLine {
 public:
  explicit CsvLine(std::string& out) : out_(out) {}

  void empty() { separate(); }
  template <class Int>
  void integer(std::optional<Int> v) {
    separate();
    if (v) fmt::format_to(std::back_inserter(out_), "{}", *v);
  }
  template <class Int>
  void integer(Int v) {
    integer(std::optional<Int>(v));
  }
  void decimal(std::optional<float> v, std::optional<int> decimals = std::nullopt) {
    separate();
    if (v) append_fixed(out_, *v, decimals);
  }
  void boolean(bool v) {
    separate();
    out_ += v ? "true" : "false";
  }
  void date(std::optional<time::Date> d) {
    separate();
    if (d) time::append_date(out_, *d);
  }
  void time_of_day(std::optional<time::TimeOfDay> t) {
    separate();
    if (t) time::append_time(out_, *t);
  }
  void instant(std::optional<time::Timestamp> ts) {
    separate();
    if (ts) time::append_timestamp(out_, *ts, time::UtcDesignator::PlusZero);
  }
  void word(std::string_view text) {
    separate();
    out_ += text;
  }
  // Free text, often dictated: kept from running as a spreadsheet formula, then quoted as needed.
  void text(const std::optional<std::string>& v) {
    separate();
    if (v) out_ += exports::escape_csv_field(exports::formula_safe_text(*v));
  }
  void end() { out_ += '\n'; }

 private:
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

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

void append_task_line(std::string& out, const tasks::task::Model& task) {
  CsvLine line(out);
  line.integer(task.id);
  line.text(task.title);
  line.text(task.description);
  line.word(task_reply_text(task.status));
  line.word(task_reply_text(task.priority));
  line.text(task.assignee);
  line.date(task.due_date);
  line.time_of_day(task.due_time);
  line.instant(task.created_at);
  line.instant(task.completed_at);
  line.end();
}

Reply export_tasks_csv(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope scope = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return CommandError(tasks::TaskError::database(conn.error()).to_string());
  const tasks::TaskQuery mine{.user_id = scope.user_id, .owner_key = scope.owner_key};
  auto page = tasks::TaskRepository(state.clock()).list_page(**conn, mine, 0, kMaxExportedRows);
  if (!page) return CommandError(page.error().to_string());

  CsvExportResponse reply{.csv = std::string(kTaskHeader), .row_count = page->rows.size()};
  for (const auto& task : page->rows) append_task_line(reply.csv, task);
  reply.filename = export_file_name("tasks_export_", state.clock().now());
  return JsonText{reply_body(reply)};
}

Reply export_workouts_csv(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  auto conn = state.db()->acquire();
  if (!conn) return CommandError(fitness::FitnessError::database(conn.error()).to_string());
  auto sessions = fitness::workout_repo::list_sessions(**conn, state.user().id, owner_key, kMaxExportedRows);
  if (!sessions) return CommandError(sessions.error().to_string());

  CsvExportResponse reply{.csv = std::string(kWorkoutHeader)};
  for (const auto& session : *sessions) {
    auto sets = fitness::workout_repo::list_sets(**conn, session.id);
    if (!sets) return CommandError(sets.error().to_string());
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
      ++reply.row_count;
    }
  }
  reply.filename = export_file_name("workouts_export_", state.clock().now());
  return JsonText{reply_body(reply)};
}

Reply export_prs_csv(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  auto conn = state.db()->acquire();
  if (!conn) return CommandError(fitness::FitnessError::database(conn.error()).to_string());
  auto records = fitness::pr_repo::list_recent(**conn, state.user().id, owner_key, kMaxExportedRows);
  if (!records) return CommandError(records.error().to_string());

  CsvExportResponse reply{.csv = std::string(kRecordHeader)};
  for (const auto& record : *records) {
    CsvLine line(reply.csv);
    line.integer(record.id);
    line.integer(record.exercise_id);
    line.word(record_type_export_name(record.record_type));
    line.decimal(record.value, 2);
    line.integer(record.reps);
    line.decimal(record.weight_kg, 2);
    line.integer(record.set_id);
    line.instant(record.achieved_at);
    line.decimal(record.improvement_percent, 1);
    line.end();
  }
  reply.row_count = records->size();
  reply.filename = export_file_name("prs_export_", state.clock().now());
  return JsonText{reply_body(reply)};
}

}  // namespace

void register_export_commands(CommandRegistry& registry) {
  // export_tasks_csv {} -> {csv, row_count, filename}: one row per live task of the caller, the first 10000
  // in the task list's order; free text quoted and kept from running as a formula.
  registry.add("export_tasks_csv", on_blocking_pool<export_tasks_csv>);
  // export_workouts_csv {} -> {csv, row_count, filename}: one row per set of the caller's 10000 latest
  // sessions (a session without sets gets one row); free text quoted and kept from running as a formula.
  registry.add("export_workouts_csv", export_workouts_csv);
  // export_prs_csv {} -> {csv, row_count, filename}: one row per record, the 10000 latest achievements.
  registry.add("export_prs_csv", export_prs_csv);
}

}  // namespace orlix::commands
