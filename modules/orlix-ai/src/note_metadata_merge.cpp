/*
 * Merges new metadata into the JSON text stored for a note and returns the new text. The stored
 * text is read into a typed record, the update is merged into it field by field, and the result is
 * written over the stored object, so keys the record does not know survive. The update is moved
 * from along the way.
 */
#include "orlix/ai/note_metadata_merge.h"

#include <set>
#include <tuple>
#include <utility>

#include "orlix/json/convert.h"
#include "orlix/json/to_value.h"
#include "orlix/json/writer.h"

namespace orlix::ai {
namespace {

// What is stored: the record made of the keys that read, the keys whose values did not, and the stored object
// itself when the text was one.
struct Stored {
  NoteMetadata record;
  std::set<std::string, std::less<>> unreadable_keys;
  // Empty when the text was absent, malformed or not an object; the merge then returns the record
  // alone.
  std::optional<json::Value> object;
};

Stored read_stored(const std::optional<std::string>& existing) {
  Stored stored;
  if (!existing) return stored;
  auto parsed = json::parse_value(*existing);
  if (!parsed) {
    // A repeated key makes the record unreadable, so it merges as the empty record; the object is still one,
    // and its other keys must stay.
    if (auto lenient = json::parse_value_keeping_last(*existing); lenient && lenient->is_object()) {
      stored.object = std::move(*lenient);
    }
    return stored;
  }
  // JSON that is not an object has no keys to preserve, so only the record is tried and object
  // stays empty.
  if (!parsed->is_object()) {
    if (auto whole = read_note_metadata(*existing)) stored.record = std::move(*whole);
    return stored;
  }
  // Reads each known key on its own, so a value of the wrong type costs that one field and not the
  // whole record. A missing key leaves the field at its default and is not marked unreadable.
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          const auto it = parsed->find(f.key);
          if (it == parsed->end()) return;
          using M = typename std::remove_cvref_t<decltype(f)>::member_type;
          auto value = json::from_value<M>(*it);
          if (value) {
            stored.record.*(f.member) = std::move(*value);
          } else {
            stored.unreadable_keys.emplace(f.key);
          }
        };
        (one(field), ...);
      },
      json::Record<NoteMetadata>::fields);
  // Moved only after the fields are read, because the lookups above still need parsed.
  stored.object = std::move(*parsed);
  return stored;
}

// The newer value wins; an absent one never clears what is stored.
template <class T>
void replace_if_present(std::optional<T>& base, std::optional<T>& update) {
  if (update) base = std::move(update);
}

// The stored value wins, and the update only fills a gap.
template <class T>
void fill_if_absent(std::optional<T>& base, std::optional<T>& update) {
  if (!base) base = std::move(update);
}

template <class T>
void append(std::vector<T>& base, std::vector<T>& more) {
  base.insert(base.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Applies a separate rule to each group of fields. An update with a pipeline version counts as an
// analysis pass, whose task lists replace the stored ones. It is also a full pass, allowed to
// replace the workout, unless the stored workout was entered as "manual". These flags are worked
// out first, because the steps below overwrite and move the fields they depend on.
void merge_into(NoteMetadata& base, NoteMetadata& update) {
  const bool manual_workout = base.workout_source == "manual" && base.workout.has_value();
  const bool analysis_pass = update.pipeline_version.has_value();
  const bool full_pass = analysis_pass && !manual_workout;

  replace_if_present(base.template_name, update.template_name);
  replace_if_present(base.explicit_capture, update.explicit_capture);
  replace_if_present(base.formatted_text, update.formatted_text);
  replace_if_present(base.template_confidence, update.template_confidence);
  replace_if_present(base.raw_text, update.raw_text);
  replace_if_present(base.transcription_provider, update.transcription_provider);
  replace_if_present(base.transcription_model, update.transcription_model);
  replace_if_present(base.analysis_provider, update.analysis_provider);
  replace_if_present(base.analysis_model, update.analysis_model);
  replace_if_present(base.format_provider, update.format_provider);
  replace_if_present(base.format_model, update.format_model);
  // Copies, not moves: the update's pipelineVersion still tells the steps below whether this is a full pass.
  if (update.pipeline_version) base.pipeline_version = update.pipeline_version;

  // A recap is one consistent picture of the meeting, so its fields are never mixed with an older recap's.
  if (update.meeting_schema_version) {
    // Plain assignments, so a field that is empty in the new recap clears the stored one.
    base.meeting_schema_version = std::move(update.meeting_schema_version);
    base.objective = std::move(update.objective);
    base.topic_recaps = std::move(update.topic_recaps);
    base.speaker_resolutions = std::move(update.speaker_resolutions);
    base.ai_speaker_names = std::move(update.ai_speaker_names);
    base.decisions = std::move(update.decisions);
    base.open_points = std::move(update.open_points);
    base.next_step = std::move(update.next_step);
    base.participants = std::move(update.participants);
  }

  if (base.key_points.empty()) base.key_points = std::move(update.key_points);
  fill_if_absent(base.tone, update.tone);

  // An empty list from an analysis pass means there are no items; from any other update it means
  // nothing was said. With three stored action items and none in the update, the first case leaves
  // zero and the second keeps three.
  if (analysis_pass) {
    base.action_items = std::move(update.action_items);
    base.task_proposals = std::move(update.task_proposals);
  } else {
    if (!update.action_items.empty()) base.action_items = std::move(update.action_items);
    if (!update.task_proposals.empty()) base.task_proposals = std::move(update.task_proposals);
  }

  // Merged label by label: the update's name wins, and labels it does not mention keep theirs.
  for (auto& [label, name] : update.speaker_names) base.speaker_names.insert_or_assign(label, std::move(name));

  fill_if_absent(base.project_hint, update.project_hint);
  fill_if_absent(base.debrief, update.debrief);

  if (full_pass) {
    base.workout_review = update.workout_review;
    base.workout_source = std::move(update.workout_source);
  } else {
    // Outside a full pass a true flag sticks: stored true with an update of false stays true,
    // while stored false with true becomes true.
    if (update.workout_review == true || !base.workout_review) base.workout_review = update.workout_review;
    fill_if_absent(base.workout_source, update.workout_source);
  }

  replace_if_present(base.processing_started_at, update.processing_started_at);
  replace_if_present(base.processing_completed_at, update.processing_completed_at);
  replace_if_present(base.processing_duration_ms, update.processing_duration_ms);

  // A full pass takes the update's workout even when absent, which clears the stored one. Without
  // a full pass, an absent update leaves things as they are.
  if (full_pass || !base.workout) {
    if (full_pass || update.workout) base.workout = std::move(update.workout);
  } else if (update.workout) {
    // Reached only with a stored workout, so the dereference holds. New exercises and blocks go
    // after the stored ones with no check for repeats, while a stored duration of 30 is kept over
    // an update of 45.
    WorkoutData& stored = *base.workout;
    append(stored.exercises, update.workout->exercises);
    append(stored.blocks, update.workout->blocks);
    fill_if_absent(stored.duration_minutes, update.workout->duration_minutes);
    fill_if_absent(stored.perceived_effort, update.workout->perceived_effort);
  }

  replace_if_present(base.detected_content_type, update.detected_content_type);
  if (!update.detected_tags.empty()) base.detected_tags = std::move(update.detected_tags);
}

// Null, [] and {} count as empty; false, 0 and "" are real values and do not.
bool is_empty_value(const json::Value& v) { return v.is_null() || ((v.is_array() || v.is_object()) && v.empty()); }

}  // namespace

std::string merge_note_metadata(const std::optional<std::string>& existing, NoteMetadata update) {
  Stored stored = read_stored(existing);
  merge_into(stored.record, update);
  json::Value merged = json::to_value(stored.record);
  // With no stored object there are no foreign keys to keep, so the record is the whole output.
  if (!stored.object) return json::json_value_to_string(merged);

  json::Value& out = *stored.object;
  // Only keys present in the merged record are written, so any other key of the stored object
  // stays as it was.
  for (auto& [key, value] : merged.get_ref<json::Value::object_t&>()) {
    // An unreadable stored value is kept until the merge has something to put in its place.
    if (stored.unreadable_keys.contains(key) && is_empty_value(value)) continue;
    out[key] = std::move(value);
  }
  return json::json_value_to_string(out);
}

}  // namespace orlix::ai
