// The post-meeting debrief of the front end: a transcribed note's spoken debrief structured by the language
// model and kept in the note's metadata, its actions proposed as tasks and its project hint given to a note that
// has none.
#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "auth_store/auth_store.h"
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "records/no_ai_processor.h"
#include "commands/note_id_arg.h"
#include "orlix/ai/debrief.h"
#include "orlix/ai/processor.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

// generate_debrief {noteId} -> the debrief {changes, actions, risks, projectHint}.
Reply generate_debrief(const CommandCall& call) {
  auto note_id = note_id_text_or_integer(call);
  if (!note_id) return note_id.error();

  const app::AppState& state = *call.app.state;
  // Held for the whole run, the model call included, so the processor cannot be replaced under it.
  const auto processor = state.ai_processor()->read();
  const std::string owner_key = state.auth_store()->local_owner_key();
  const db::NoteRepository notes;
  std::string transcription;
  {
    auto conn = state.db()->acquire();
    if (!conn) return conn.error();
    auto note = notes.get_with_data(**conn, owner_key, *note_id);
    if (!note) return note.error();
    if (!*note) return CommandError("Note not found");
    transcription = std::move((*note)->transcription_text);
  }
  if (text::is_blank(transcription)) return CommandError("Note has no transcription");
  if (!*processor) return CommandError(std::string(records::kNoAiProcessorText));

  // A failed debrief writes nothing: an empty one stored now would replace a good earlier debrief.
  auto debrief = (*processor)->generate_debrief(transcription);
  if (!debrief) return CommandError(fmt::format("Debrief generation failed: {}", debrief.error().to_string()));

  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  {
    // Merged into the metadata as it is now, not as it was before the model call, so that a speaker rename or
    // an enrichment stored meanwhile is kept.
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    auto note = notes.get_by_id(**conn, owner_key, *note_id);
    if (!note) return note.error();
    if (!*note) return error::Error::not_found("Note not found");
    const std::string metadata = ai::merge_debrief_into_metadata((*note)->metadata, *debrief);
    if (auto stored = notes.replace_metadata(**conn, owner_key, *note_id, metadata); !stored) return stored.error();
  }
  return records::JsonText{ai::debrief_result_to_json(*debrief)};
}

}  // namespace

void register_debrief_commands(CommandRegistry& registry) {
  // generate_debrief {noteId (text or integer)} -> {changes, actions: [{text, assignee, dueDate}], risks,
  // projectHint}; stored under the note's "debrief" (no content change), with task proposals and a project hint
  // added only where the note has none. "Note not found", "Note has no transcription", "AI processor not
  // available", or "Debrief generation failed: {}" with nothing written.
  registry.add("generate_debrief", on_blocking_pool<generate_debrief>);
}

}  // namespace orlix::commands
