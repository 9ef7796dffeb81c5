// The post-meeting debrief of the front end: a transcribed note's spoken debrief structured by the language
// model and kept in the note's metadata, its actions proposed as tasks and its project hint given to a note that
// has none.
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "commands/note_id_arg.h"
#include "commands/room_reply.h"
#include "enrichment/note_debrief.h"
#include "orlix/ai/debrief.h"

namespace orlix::commands {
namespace {

// generate_debrief {noteId} -> the debrief {changes, actions, risks, projectHint}.
Reply generate_debrief(const CommandCall& call) {
  auto note_id = note_id_text_or_integer(call);
  if (!note_id) return note_id.error();
  auto debrief = enrichment::generate_note_debrief(*call.app.state, *note_id);
  if (!debrief) return room_error(debrief.error());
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
