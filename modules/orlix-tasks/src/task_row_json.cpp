/*
 * Serializes one task row as a JSON object, written field by field into a single string in a fixed
 * order, with enumerations as their variant names.
 */
#include "orlix/tasks/task_row_json.h"

#include "orlix/json/writer.h"
#include "orlix/tasks/task_variant_names.h"

namespace orlix::tasks {

std::string task_row_json(const task::Model& row) {
  std::string out;
  // Only a starting capacity; a long title or description makes the string grow.
  out.reserve(128);
  json::ObjectWriter o(out);
  o.field_i64("id", row.id);
  o.field_opt_i64("note_id", row.note_id);
  o.field_opt_i64("project_id", row.project_id);
  o.field_opt_i64("contact_id", row.contact_id);
  o.field_i64("user_id", row.user_id);
  o.field_opt_string("owner_key", row.owner_key);
  o.field_str("title", row.title);
  o.field_opt_string("description", row.description);
  // The variant name differs from the stored column text: a row holding in_progress is written as
  // InProgress.
  o.field_str("status", variant_name(row.status));
  o.field_str("priority", variant_name(row.priority));
  o.field_opt_string("assignee", row.assignee);
  o.field_opt_date("due_date", row.due_date);
  o.field_opt_time("due_time", row.due_time);
  o.field_opt_string("next_action", row.next_action);
  o.field_str("review_status", variant_name(row.review_status));
  o.field_str("action_type", variant_name(row.action_type));
  o.field_opt_string("action_payload", row.action_payload);
  o.field_opt_datetime("scheduled_at", row.scheduled_at);
  o.field_opt_string("source_text", row.source_text);
  o.field_opt_f32("confidence", row.confidence);
  o.field_datetime("created_at", row.created_at);
  o.field_opt_datetime("updated_at", row.updated_at);
  o.field_opt_datetime("completed_at", row.completed_at);
  o.field_opt_datetime("deleted_at", row.deleted_at);
  // The object is complete only once closed, so this must come after the last field and before the
  // string is returned.
  o.close();
  return out;
}

}  // namespace orlix::tasks
