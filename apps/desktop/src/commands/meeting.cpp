// The meeting commands of the front end: a meeting summary saved onto its note, and display names given to the
// numbered speakers of a note's transcript.
#include <charconv>
#include <mutex>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/speaker_names.h"
#include "orlix/ai/stored_meeting_metadata.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kMeetingTarget = "orlix_desktop::commands::meeting";

std::string owner_key_of(const app::AppState& state) {
  return state.capture().current_capture_owner_context().owner_key;
}

std::string debug_form(const std::optional<std::string>& value) {
  return value ? fmt::format("Some(\"{}\")", log::escape_untrusted(*value)) : "None";
}

// save_meeting_to_db {noteId, title, summary, metadata: StoredMeetingMetadata, meetingTemplate?} -> null.
Reply save_meeting_to_db(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  auto title = require_string(call, "title");
  if (!title) return title.error();
  auto summary = require_string(call, "summary");
  if (!summary) return summary.error();
  auto metadata = require_arg<ai::StoredMeetingMetadata>(call, "metadata");
  if (!metadata) return metadata.error();
  auto meeting_template = optional_arg<std::string>(call, "meetingTemplate");
  if (!meeting_template) return meeting_template.error();

  metadata->explicit_capture = true;
  const std::string metadata_text = json::to_text(*metadata);

  const app::AppState& state = *call.app.state;
  const std::string owner_key = owner_key_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return CommandError("Failed to save meeting: " + conn.error().to_string());
  const db::NoteRepository notes;
  {
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    auto saved = notes.save_meeting(**conn, owner_key, *note_id, *title, *summary, metadata_text);
    if (!saved) return CommandError("Failed to save meeting: " + saved.error().to_string());
  }
  // Confined to the owner's notes like the save itself; an absent note or a failed read is passed over.
  if (*meeting_template) {
    auto note = notes.get_by_id(**conn, owner_key, *note_id);
    if (note && *note) {
      if (auto set = notes.set_meeting_template(**conn, owner_key, *note_id, **meeting_template); !set) {
        log::warn(kMeetingTarget, "Failed to save meeting_template for note {}: {}", *note_id,
                  set.error().to_string());
      }
    }
  }
  log::info(kMeetingTarget, "Meeting note {} saved to database (template={})", *note_id,
            debug_form(*meeting_template));
  return JsonText::null();
}

// "noteId" as a decimal text, or as the JSON integer the other note commands send.
Outcome<std::int64_t> note_id_arg(const CommandCall& call) {
  const json::Value* value = find_arg(call, "noteId");
  if (value == nullptr) return missing_required_key("noteId", call.command);
  if (value->is_number_integer()) return require_arg<std::int64_t>(call, "noteId");
  auto text = require_arg<std::string>(call, "noteId");
  if (!text) return text.error();
  std::int64_t id = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, id);
  if (text->empty() || parsed.ec != std::errc() || parsed.ptr != end) {
    return invalid_args("noteId", call.command, fmt::format("invalid note id `{}`", log::escape_untrusted(*text)));
  }
  return id;
}

// rename_note_speaker {noteId, speakerId, name} -> null; an empty name removes the speaker's name.
Reply rename_note_speaker(const CommandCall& call) {
  auto note_id = note_id_arg(call);
  if (!note_id) return note_id.error();
  auto speaker_id = require_string(call, "speakerId");
  if (!speaker_id) return speaker_id.error();
  auto name = require_string(call, "name");
  if (!name) return name.error();

  auto id = checked_speaker_id(*speaker_id);
  if (!id) return CommandError(id.error());
  auto display_name = checked_speaker_name(*name);
  if (!display_name) return CommandError(display_name.error());

  const app::AppState& state = *call.app.state;
  const std::string owner_key = owner_key_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  const db::NoteRepository notes;
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  auto note = notes.get_by_id(**conn, owner_key, *note_id);
  if (!note) return note.error();
  if (!*note) return CommandError("Note not found");
  auto metadata = with_speaker_name((*note)->metadata, *id, *display_name);
  if (!metadata) return CommandError(metadata.error());
  if (auto stored = notes.update_metadata(**conn, owner_key, *note_id, *metadata); !stored) return stored.error();
  return JsonText::null();
}

}  // namespace

void register_meeting_commands(CommandRegistry& registry) {
  // save_meeting_to_db {noteId, title, summary, metadata, meetingTemplate?} -> null; the note becomes a
  // completed meeting note holding the metadata (explicitCapture always true); its revision rises by one.
  registry.add("save_meeting_to_db", save_meeting_to_db);
  // rename_note_speaker {noteId (text or integer), speakerId, name} -> null; sets or removes one entry of the
  // note's "speakerNames" as a content change.
  registry.add("rename_note_speaker", rename_note_speaker);
}

}  // namespace orlix::commands
