// The meeting commands of the front end: the catalogue of meeting templates, a transcript summarised on demand
// with one of them, a meeting summary saved onto its note, and display names given to the numbered speakers of a
// note's transcript.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "records/no_ai_processor.h"
#include "commands/note_id_arg.h"
#include "enrichment/meeting_note_edits.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/meeting_template.h"
#include "orlix/ai/processor.h"
#include "orlix/core/white_space.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

// The summary as the meeting page reads it: camel-case keys in this order, absent values as null, priorities and
// the sentiment as their lower-case names.
std::string meeting_summary_json(const ai::MeetingSummaryResult& summary) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("title", summary.title);
  object.field_opt_string("date", summary.date);
  object.field_opt_u32("durationMinutes", summary.duration_minutes);
  object.field_string_list("participants", summary.participants);
  object.field_str("summary", summary.summary);
  object.field_string_list("keyPoints", summary.key_points);
  object.field_string_list("decisions", summary.decisions);
  json::write(object.key("actionItems"), ai::action_items_to_meeting_action_items(summary.action_items));
  object.field_opt_string("nextMeeting", summary.next_meeting);
  json::write(object.key("sentiment"), summary.sentiment);
  object.field_string_list("topics", summary.topics);
  object.close();
  return out;
}

// generate_meeting_summary {transcription, templateKind?} -> the summary object.
Reply generate_meeting_summary(const CommandCall& call) {
  auto transcription = require_string(call, "transcription");
  if (!transcription) return transcription.error();
  auto template_id = optional_arg<std::string>(call, "templateKind");
  if (!template_id) return template_id.error();

  // Held until the reply is built, so the processor cannot be replaced while it summarises.
  const auto processor = call.app.state->ai_processor()->read();
  if (!*processor) return CommandError(std::string(records::kNoAiProcessorText));
  // An id that does not parse, blank included, is the generic template rather than an error.
  std::optional<ai::MeetingTemplateKind> kind;
  if (*template_id) kind = ai::MeetingTemplateKind::parse(text::trim_white_space(**template_id));
  return records::JsonText{meeting_summary_json((*processor)->generate_meeting_summary(*transcription, kind))};
}

// list_meeting_templates {} -> [{description, icon, id, name}] in catalogue order.
Reply list_meeting_templates(const CommandCall&) {
  json::Value templates = json::Value::array();
  for (const ai::MeetingTemplateKind kind : ai::MeetingTemplateKind::all) {
    templates.push_back({{"id", std::string(kind.id())},
                         {"name", std::string(kind.name())},
                         {"icon", std::string(kind.icon())},
                         {"description", std::string(kind.description())}});
  }
  return records::JsonText::of(templates);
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

  auto saved = enrichment::save_meeting_note(*call.app.state, {.note_id = *note_id,
                                                   .title = std::move(*title),
                                                   .summary = std::move(*summary),
                                                   .metadata = std::move(*metadata),
                                                   .meeting_template = std::move(*meeting_template)});
  return null_reply_of(saved);
}

// rename_note_speaker {noteId, speakerId, name} -> null; an empty name removes the speaker's name.
Reply rename_note_speaker(const CommandCall& call) {
  auto note_id = note_id_text_or_integer(call);
  if (!note_id) return note_id.error();
  auto speaker_id = require_string(call, "speakerId");
  if (!speaker_id) return speaker_id.error();
  auto name = require_string(call, "name");
  if (!name) return name.error();

  return null_reply_of(enrichment::set_note_speaker_name(*call.app.state, *note_id, *speaker_id, *name));
}

}  // namespace

void register_meeting_commands(CommandRegistry& registry) {
  // list_meeting_templates {} -> the eight meeting templates as {description, icon, id, name}, generic first.
  registry.add("list_meeting_templates", list_meeting_templates);
  // generate_meeting_summary {transcription, templateKind?} -> {title, date, durationMinutes, participants,
  // summary, keyPoints, decisions, actionItems, nextMeeting, sentiment, topics}; "AI processor not available"
  // without the direct AI processor. Never touches the database.
  registry.add("generate_meeting_summary", on_blocking_pool<generate_meeting_summary>);
  // save_meeting_to_db {noteId, title, summary, metadata, meetingTemplate?} -> null; the note becomes a
  // completed meeting note holding the metadata (explicitCapture always true); its revision rises by one.
  registry.add("save_meeting_to_db", save_meeting_to_db);
  // rename_note_speaker {noteId (text or integer), speakerId, name} -> null; sets or removes one entry of the
  // note's "speakerNames" as a content change.
  registry.add("rename_note_speaker", rename_note_speaker);
}

}  // namespace orlix::commands
