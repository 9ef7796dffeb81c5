/*
 * Writes two kinds of user edit to a meeting note: a whole saved summary, and a single speaker's
 * display name. Both resolve the owner key from the capture state at the time of the call, take a
 * pooled connection and then the note-content lock, and report failures as enrichment failures.
 * The save hands the whole metadata to the repository, while the rename reads the stored metadata,
 * changes one entry and writes it back.
 */
#include "enrichment/meeting_note_edits.h"

#include <mutex>
#include <string_view>

#include <fmt/format.h>

#include "enrichment/speaker_names.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "orlix/json/writer.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kMeetingTarget = "orlix_desktop::commands::meeting";

std::string owner_key_of(const app::AppState& state) {
  return state.capture().current_capture_owner_context().owner_key;
}

// For the log line only: a template named standup is shown as Some("standup"), an absent one as
// None. The value is escaped because it comes from the caller.
std::string debug_form(const std::optional<std::string>& value) {
  return value ? fmt::format("Some(\"{}\")", log::escape_untrusted(*value)) : "None";
}

// Confined to the owner's notes like the save itself; an absent note or a failed read is passed over.
void record_meeting_template(db::Connection& conn, const std::string& owner_key, std::int64_t note_id,
                             const std::string& meeting_template) {
  const db::NoteRepository notes;
  auto note = notes.get_by_id(conn, owner_key, note_id);
  if (!note || !*note) return;
  if (auto set = notes.set_meeting_template(conn, owner_key, note_id, meeting_template); !set) {
    log::warn(kMeetingTarget, "Failed to save meeting_template for note {}: {}", note_id, set.error().to_string());
  }
}

// A refused title or summary is the caller's to mend; any other failure is the store's.
EnrichmentFailure save_failure(const error::Error& cause) {
  const auto kind = cause.kind() == error::ErrorKind::Validation ? EnrichmentFailureKind::InvalidInput
                                                                 : EnrichmentFailureKind::Store;
  return EnrichmentFailure(kind, "Failed to save meeting: ", cause);
}

}  // namespace

EnrichmentResult<std::monostate> save_meeting_note(const app::AppState& state, MeetingNoteSave save) {
  // Set before the serialisation below, so whatever the caller put in this field never reaches the
  // stored text.
  save.metadata.explicit_capture = true;
  const std::string metadata_text = json::to_text(save.metadata);

  const std::string owner_key = owner_key_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return save_failure(conn.error());
  {
    // The inner scope releases the lock right after the save, so the template write and the log
    // line run without it.
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    auto saved = db::NoteRepository().save_meeting(**conn, owner_key, save.note_id, save.title, save.summary,
                                                   metadata_text);
    if (!saved) return save_failure(saved.error());
  }
  if (save.meeting_template) record_meeting_template(**conn, owner_key, save.note_id, *save.meeting_template);
  log::info(kMeetingTarget, "Meeting note {} saved to database (template={})", save.note_id,
            debug_form(save.meeting_template));
  return std::monostate{};
}

EnrichmentResult<std::monostate> set_note_speaker_name(const app::AppState& state, std::int64_t note_id,
                                                       const std::string& speaker_id, const std::string& name) {
  // Both checks come before the connection is taken, so refused input costs no database access.
  auto id = checked_speaker_id(speaker_id);
  if (!id) return id.error();
  auto display_name = checked_speaker_name(name);
  if (!display_name) return display_name.error();

  const std::string owner_key = owner_key_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  const db::NoteRepository notes;
  // Held from the read to the write: an edit made under the same lock in between would otherwise
  // be overwritten by metadata built from the older text.
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  auto note = notes.get_by_id(**conn, owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return EnrichmentFailure(EnrichmentFailureKind::NotFound, "Note not found");
  auto metadata = with_speaker_name((*note)->metadata, *id, *display_name);
  if (!metadata) return metadata.error();
  if (auto stored = notes.update_metadata(**conn, owner_key, note_id, *metadata); !stored) {
    return store_failure(stored.error());
  }
  return std::monostate{};
}

}  // namespace orlix::enrichment
