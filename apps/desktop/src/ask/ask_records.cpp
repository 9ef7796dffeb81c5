/*
 * Writes an answer's source as one JSON object, with the variant's active alternative choosing the
 * "type" text and the keys after it.
 */
#include "ask/ask_records.h"

#include "orlix/json/writer.h"

namespace orlix::ask {
namespace {

// There is one overload per alternative of AskSource; std::visit doesn't compile if a new
// alternative has none. The writer is held by reference, so the fields land in the object that
// write_ask_source opened.
struct SourceWriter {
  json::ObjectWriter& object;
  void operator()(const FactSource& s) const {
    object.field_str("type", "fact");
    object.field_i64("factId", s.fact_id);
  }
  void operator()(const NotesSource& s) const {
    object.field_str("type", "notes");
    object.field_i64_list("noteIds", s.note_ids);
  }
  void operator()(const FitnessSource& s) const {
    object.field_str("type", "fitness");
    object.field_i64("exerciseId", s.exercise_id);
    object.field_i64("recordId", s.record_id);
  }
  void operator()(const WorkoutSource& s) const {
    object.field_str("type", "workout");
    object.field_i64("sessionId", s.session_id);
  }
  void operator()(const WorkoutHistorySource& s) const {
    object.field_str("type", "workout_history");
    object.field_i64_list("sessionIds", s.session_ids);
  }
  void operator()(const MemorySource& s) const {
    object.field_str("type", "memory");
    object.field_i64_list("noteIds", s.note_ids);
    object.field_i64_list("taskIds", s.task_ids);
  }
};

}  // namespace

void write_ask_source(std::string& out, const AskSource& source) {
  json::ObjectWriter object(out);
  std::visit(SourceWriter{object}, source);
  // Closed here once for all alternatives, so an overload must not close the object itself.
  object.close();
}

}  // namespace orlix::ask
