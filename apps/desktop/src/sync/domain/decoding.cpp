/*
 * Turns a decrypted plaintext into a typed document, or refuses it whole. decode_remote_plaintext
 * settles deletions first, then reads the JSON as the header's kind, compares the document's id
 * with the header's, and last applies the kind's rules. The checks only read the document, and the
 * first broken rule ends them. Exercise rules are shared between standalone exercises and those
 * inside workout sets.
 */
#include "sync/domain/decoding.h"

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/fitness/detection.h"
#include "orlix/json/convert.h"
#include "orlix/sync/document_checks.h"
#include "orlix/tasks/task.h"
#include "sync/domain/document_enums.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/note_type.h"

namespace orlix::sync::domain {
namespace {

using Checked = Expected<void, SyncDomainError>;

bool longer_than(std::string_view text, std::size_t max_chars) { return text::count_code_points(text) > max_chars; }
bool present_and_longer_than(const std::optional<std::string>& text, std::size_t max_chars) {
  return text && longer_than(std::string_view(*text), max_chars);
}
bool blank_or_longer_than(std::string_view text, std::size_t max_chars) {
  return text::is_blank(text) || longer_than(text, max_chars);
}

// Both bounds are inclusive and an absent value is never outside. Callers name T explicitly so
// that plain integer literals convert to the field's type.
template <class T>
bool outside(const std::optional<T>& value, T min, T max) {
  return value && (*value < min || *value > max);
}
// The finiteness test is needed for NaN, which compares false with both bounds and would otherwise
// count as in range.
bool outside_finite(const std::optional<float>& value, float min, float max) {
  return value && (!std::isfinite(*value) || *value < min || *value > max);
}
bool not_finite(const std::optional<float>& value) { return value && !std::isfinite(*value); }

// Whether an enumerated text was refused.
template <class E>
bool refused(const Expected<E, SyncDomainError>& parsed) {
  // Only acceptance matters here: the parsed value is dropped and the document keeps its text.
  return !parsed.has_value();
}

// Reads `plaintext` as one JSON object of the document type T; any reader failure is Json. The object form
// is checked here because the exercise record also reads the array form, which only sets may use.
template <class T>
Expected<T, SyncDomainError> read_document(std::string_view plaintext) {
  // Skips exactly the four characters JSON treats as white space. An empty or blank plaintext
  // finds no first character and is refused before the reader runs.
  const auto first = plaintext.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || plaintext[first] != '{') return SyncDomainError(SyncDomainError::Kind::Json);
  auto read = json::from_text<T>(plaintext);
  if (!read) return SyncDomainError::json(std::move(read).error());
  return std::move(*read);
}

Checked check_project(const ProjectDocument& p) {
  if (blank_or_longer_than(p.name, db::projects::kMaxProjectNameChars)) return invalid();
  if (refused(parse_project_status(p.status)) || refused(parse_project_health(p.health))) return invalid();
  return {};
}

Checked check_transcriptions(const NoteDocument& n) {
  std::unordered_set<std::string_view> seen;
  for (const TranscriptionDocument& t : n.transcriptions) {
    // The insert doubles as the duplicate test. The set holds views into the note's own strings,
    // so it must not outlive the note.
    if (!is_uuid_text(t.sync_id) || !seen.insert(t.sync_id).second) return invalid();
    if (not_finite(t.confidence)) return invalid();
  }
  // Has to follow the loop, since the primary transcription may stand anywhere in the list.
  if (n.primary_transcription_sync_id && !seen.contains(*n.primary_transcription_sync_id)) return invalid();
  return {};
}

Checked check_recordings(const NoteDocument& n) {
  std::unordered_set<std::string_view> transcriptions;
  for (const TranscriptionDocument& t : n.transcriptions) transcriptions.insert(t.sync_id);
  std::unordered_set<std::string_view> seen;
  std::unordered_set<std::string_view> named;
  for (const RecordingDocument& r : n.recordings) {
    if (!is_uuid_text(r.sync_id) || !seen.insert(r.sync_id).second) return invalid();
    // Refuses a recording that points at a transcription the note lacks, and a second recording
    // for one already taken. With the size comparison after the loop this forces a pairing: three
    // transcriptions and two recordings leave two names against three, so the note fails.
    if (!transcriptions.contains(r.transcription_sync_id) || !named.insert(r.transcription_sync_id).second) {
      return invalid();
    }
    if (r.asset_manifest) {
      if (!r.asset_manifest->validate()) return invalid();
      // A recording that carries a manifest must name that manifest's asset. Without a manifest,
      // the remote asset id is not checked here.
      if (r.remote_asset_id != r.asset_manifest->asset_id) return invalid();
    }
  }
  // Every transcription named once: transcriptions and recordings pair one to one.
  if (named.size() != transcriptions.size()) return invalid();
  return {};
}

Checked check_note(const NoteDocument& n) {
  // At least one transcription is required, and because recordings pair with transcriptions, a
  // valid note has at least one recording too.
  if (n.transcriptions.empty() || n.transcriptions.size() > 100) return invalid();
  if (n.recordings.size() > 100 || n.tags.size() > 100) return invalid();
  // Only the length is limited: a blank note title is accepted, unlike a blank project name or
  // task title.
  if (longer_than(n.title, db::notes::kMaxNoteTitleChars)) return invalid();
  if (has_invalid_uuid_reference({n.project_sync_id})) return invalid();
  if (refused(parse_note_type(n.note_type))) return invalid();
  // Must run before check_recordings, which gathers the transcription ids in a set and so cannot
  // see repeats. Two transcriptions sharing one id with a single recording would count there as
  // one against one and pass.
  if (auto checked = check_transcriptions(n); !checked) return checked;
  return check_recordings(n);
}

Checked check_task(const TaskDocument& t) {
  if (blank_or_longer_than(t.title, tasks::kMaxTaskTitleChars)) return invalid();
  if (not_finite(t.confidence)) return invalid();
  if (has_invalid_uuid_reference({t.note_sync_id, t.project_sync_id})) return invalid();
  if (refused(parse_task_status(t.status)) || refused(parse_task_priority(t.priority)) ||
      refused(parse_task_review_status(t.review_status)) || refused(parse_task_action_type(t.action_type))) {
    return invalid();
  }
  return {};
}

// Compares all six listed fields through tuples of references, so no string is copied.
bool same_exercise(const ExerciseDocument& a, const ExerciseDocument& b) {
  auto tie = [](const ExerciseDocument& e) {
    return std::tie(e.catalog_id, e.custom_sync_id, e.name, e.category, e.equipment, e.is_custom);
  };
  return tie(a) == tie(b);
}

Checked check_sets(const WorkoutDocument& w) {
  std::unordered_set<std::string_view> set_ids;
  for (const FitnessSetDocument& s : w.sets) {
    // This first pass gathers every set id before any exercise is looked at. A custom exercise in
    // the first set can then be found to clash with the id of the last one.
    if (!is_uuid_text(s.sync_id) || s.sync_id == w.sync_id || !set_ids.insert(s.sync_id).second) return invalid();
  }
  std::unordered_map<std::string_view, const ExerciseDocument*> custom_exercises;
  for (const FitnessSetDocument& s : w.sets) {
    // Comes before the custom id is used, so that an id reaching the clash test below is already
    // known to be a UUID.
    if (auto checked = validate_fitness_set_document(s); !checked) return checked;
    if (!s.exercise.custom_sync_id) continue;
    const std::string& custom_id = *s.exercise.custom_sync_id;
    if (custom_id == w.sync_id || set_ids.contains(custom_id)) return invalid();
    // The first set naming a custom exercise fixes its description, and later sets with the same
    // id must match it. If set 1 calls an id "Row" and set 4 calls it "Press", the workout fails.
    // The stored pointers refer into w.sets, which does not change meanwhile.
    const auto [known, first] = custom_exercises.try_emplace(custom_id, &s.exercise);
    if (!first && !same_exercise(*known->second, s.exercise)) return invalid();
  }
  return {};
}

Checked check_workout(const WorkoutDocument& w) {
  if (!is_uuid_text(w.sync_id)) return invalid();
  // Bounds the list before check_sets walks it twice and builds its lookup tables.
  if (w.sets.size() > 2000) return invalid();
  if (has_invalid_uuid_reference({w.note_sync_id})) return invalid();
  if (present_and_longer_than(w.name, 160)) return invalid();
  if (w.sport_type && !fitness::sport_type_from_key(*w.sport_type)) return invalid();
  if (present_and_longer_than(w.notes, 10000)) return invalid();
  if (w.timezone_id && is_blank_or_longer_than_64(*w.timezone_id)) return invalid();
  // The offset may reach 14 hours either way (840 / 60), and the duration 7 days (604800 / 86400).
  if (outside<std::int32_t>(w.utc_offset_minutes, -840, 840)) return invalid();
  if (outside<std::int64_t>(w.duration_seconds, 0, 604800)) return invalid();
  // An end equal to the start is allowed. The duration is not compared with the two times.
  if (w.ended_at && *w.ended_at < w.started_at) return invalid();
  return check_sets(w);
}

Checked check_exercise(const ExerciseDocument& e) {
  if (auto checked = validate_exercise_document(e); !checked) return checked;
  // The shared rules also accept catalogue exercises, which may appear inside a set but not as a
  // document of their own.
  if (!e.is_custom) return invalid();
  return {};
}

// The document's own id: a note's, task's, project's or workout's syncId, a custom exercise's customSyncId.
const std::string* own_id(const RemoteDocument& doc) {
  // The pointer refers into `doc` and is valid only while that document stays in place. Null means
  // there is no id to compare, which the decoder treats as a mismatch.
  return std::visit(
      [](const auto& d) -> const std::string* {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, DeletedDocument>) {
          return nullptr;
        } else if constexpr (std::is_same_v<D, ExerciseDocument>) {
          return d.custom_sync_id ? &*d.custom_sync_id : nullptr;
        } else {
          return &d.sync_id;
        }
      },
      doc);
}

// A document type without a branch falls through to the final return and is accepted unchecked, as
// DeletedDocument is. A type added to the variant therefore needs its own branch.
Checked check_rules(const RemoteDocument& doc) {
  return std::visit(
      [](const auto& d) -> Checked {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, ProjectDocument>) return check_project(d);
        if constexpr (std::is_same_v<D, NoteDocument>) return check_note(d);
        if constexpr (std::is_same_v<D, TaskDocument>) return check_task(d);
        if constexpr (std::is_same_v<D, WorkoutDocument>) return check_workout(d);
        if constexpr (std::is_same_v<D, ExerciseDocument>) return check_exercise(d);
        return {};
      },
      doc);
}

Expected<RemoteDocument, SyncDomainError> read_of_kind(SyncObjectKind kind, std::string_view plaintext) {
  // Generic because each case reads a different document type; it moves the result into the common
  // variant or passes the error on.
  auto as_remote = [](auto read) -> Expected<RemoteDocument, SyncDomainError> {
    if (!read) return std::move(read).error();
    return RemoteDocument(std::move(*read));
  };
  switch (kind) {
    case SyncObjectKind::Project: return as_remote(read_document<ProjectDocument>(plaintext));
    case SyncObjectKind::Note: return as_remote(read_document<NoteDocument>(plaintext));
    case SyncObjectKind::Task: return as_remote(read_document<TaskDocument>(plaintext));
    case SyncObjectKind::Workout: return as_remote(read_document<WorkoutDocument>(plaintext));
    case SyncObjectKind::Exercise: return as_remote(read_document<ExerciseDocument>(plaintext));
    default: return SyncDomainError(SyncDomainError::Kind::UnsupportedKind);
  }
}

}  // namespace

Expected<RemoteDocument, SyncDomainError> decode_remote_plaintext(const SyncHeader& header,
                                                                 std::string_view plaintext) {
  // Precedes the kind switch, so a deletion succeeds even for a kind whose content cannot be read.
  if (header.deleted) return RemoteDocument(DeletedDocument{});
  auto doc = read_of_kind(header.kind, plaintext);
  if (!doc) return doc;
  const std::string* id = own_id(*doc);
  // Compared before the rules, so a document with both a foreign id and a broken field fails for
  // its id.
  if (!id || *id != header.object_id) return invalid();
  if (auto checked = check_rules(*doc); !checked) return std::move(checked).error();
  return doc;
}

Checked validate_exercise_document(const ExerciseDocument& e) {
  if (blank_or_longer_than(e.name, 120)) return invalid();
  if (longer_than(e.category, 20) || !fitness::exercise_category_from_key(e.category)) return invalid();
  if (present_and_longer_than(e.equipment, 80)) return invalid();
  if (e.is_custom) {
    if (e.catalog_id || !e.custom_sync_id || !is_uuid_text(*e.custom_sync_id)) return invalid();
  } else {
    // The presence test comes first because the later terms dereference the optional.
    if (!e.catalog_id || e.catalog_id->empty() || longer_than(*e.catalog_id, 100) ||
        catalog_id_has_invalid_char(*e.catalog_id) || e.custom_sync_id) {
      return invalid();
    }
  }
  return {};
}

Checked validate_fitness_set_document(const FitnessSetDocument& s) {
  using I = std::int32_t;
  // The set number is a plain value and must be present; the other measures are optional and pass
  // when absent.
  const bool counts_ok = s.set_number >= 1 && s.set_number <= 10000 && !outside<I>(s.block_index, 1, 10000) &&
                         !outside<I>(s.round_number, 1, 10000) && !outside<I>(s.sequence_number, 1, 10000) &&
                         !outside<I>(s.reps, 1, 10000) && !present_and_longer_than(s.block_label, 80);
  const bool load_ok = !outside_finite(s.weight_kg, 0, 2000) && !outside_finite(s.rpe, 0, 10) &&
                       !outside<I>(s.rir, 0, 10) && !present_and_longer_than(s.tempo, 64);
  const bool distance_ok = !outside<I>(s.duration_seconds, 1, 604800) &&
                           !outside<I>(s.split_time_seconds, 1, 604800) &&
                           !outside_finite(s.distance_meters, 0.01f, 1000000) &&
                           !outside_finite(s.height_meters, 0, 20) && !outside<I>(s.pace_sec_per_km, 1, 86400) &&
                           !outside_finite(s.speed_kmh, 0, 500) && !outside<I>(s.rest_seconds, 0, 86400);
  // The average and maximum are compared only when both are present: 150 with a maximum of 140
  // fails, 150 with 150 passes.
  const bool heart_ok = !outside<I>(s.heart_rate_avg, 1, 300) && !outside<I>(s.heart_rate_max, 1, 300) &&
                        !(s.heart_rate_avg && s.heart_rate_max && *s.heart_rate_max < *s.heart_rate_avg);
  const bool machine_ok = !outside<I>(s.power_watts, 0, 10000) && !outside<I>(s.calories, 0, 1000000) &&
                          !outside<I>(s.cadence_rpm, 0, 500) && !outside<I>(s.stroke_rate, 0, 300) &&
                          !outside<I>(s.stroke_count, 0, 10000000) && !outside<I>(s.swolf, 0, 1000) &&
                          !outside<I>(s.rowing_spm, 0, 300) && !outside<I>(s.drag_factor, 0, 1000);
  if (!counts_ok || !load_ok || !distance_ok || !heart_ok || !machine_ok || present_and_longer_than(s.notes, 2000)) {
    return invalid();
  }
  return validate_exercise_document(s.exercise);
}

// Makes the file-local length helper available to other files with its limit fixed; check_workout
// uses it for the time zone id.
bool is_blank_or_longer_than_64(std::string_view text) { return blank_or_longer_than(text, 64); }

}  // namespace orlix::sync::domain
