/*
 * Ties each meeting template kind to one row of a static table with its id, display texts and
 * prompt, and turns a kind into the full prompt for a transcript. The accessors index the table by
 * the kind's numeric value, while parse goes the other way and searches it by id.
 */
#include "orlix/ai/meeting_template.h"

#include "embedded_prompts.h"
#include "placeholder.h"

namespace orlix::ai {
namespace {

struct Entry {
  std::string_view id;
  std::string_view name;
  std::string_view icon;
  std::string_view description;
  std::string_view debug_name;
  // Holds the address of the embedded text, so filling the table does not read that text;
  // prompt_template dereferences it on use.
  const std::string_view* prompt;
};

// Indexed by Kind.
const Entry kEntries[] = {
    {"generic", "Meeting Summary", "\U0001F5D2\uFE0F", "Objective, decisions, open points, owned actions", "Generic",
     &embedded::meeting_generic},
    {"one_on_one", "1:1 Meeting", "\U0001F465", "Commitments, blockers, feedback, next checkpoint", "OneOnOne",
     &embedded::meeting_one_on_one},
    {"standup", "Daily Standup", "\u23F1\uFE0F", "Changed status, today's commitments, blockers", "Standup",
     &embedded::meeting_standup},
    {"discovery", "Customer Discovery", "\U0001F50D", "Customer problems, evidence, signals, follow-ups", "Discovery",
     &embedded::meeting_discovery},
    {"weekly", "Weekly Sync", "\U0001F4C5", "Changed status, decisions, unresolved issues, owners", "Weekly",
     &embedded::meeting_weekly},
    {"retrospective", "Retrospective", "\U0001F504", "Observed wins, problems, agreed improvements", "Retrospective",
     &embedded::meeting_retrospective},
    {"brainstorm", "Brainstorm", "\U0001F4A1", "Selected ideas, rationale, open choices, experiments", "Brainstorm",
     &embedded::meeting_brainstorm},
    {"lecture", "Lecture / Talk", "\U0001F393", "Takeaways, examples, open questions, follow-ups", "Lecture",
     &embedded::meeting_lecture},
};

// The index is not checked, so the rows must stand in the order of the Kind values, one for each.
// A row out of place would give a kind another template's texts.
const Entry& entry(MeetingTemplateKind kind) { return kEntries[kind.kind()]; }

}  // namespace

// Matches the whole id, case included: "standup" is found, "Standup" gives nullopt.
std::optional<MeetingTemplateKind> MeetingTemplateKind::parse(std::string_view id) {
  for (Kind kind : all) {
    if (kEntries[kind].id == id) return MeetingTemplateKind(kind);
  }
  return std::nullopt;
}

std::string_view MeetingTemplateKind::id() const { return entry(*this).id; }
std::string_view MeetingTemplateKind::name() const { return entry(*this).name; }
std::string_view MeetingTemplateKind::icon() const { return entry(*this).icon; }
std::string_view MeetingTemplateKind::description() const { return entry(*this).description; }
std::string_view MeetingTemplateKind::debug_name() const { return entry(*this).debug_name; }
std::string_view MeetingTemplateKind::prompt_template() const { return *entry(*this).prompt; }

std::string MeetingTemplateKind::format_prompt(std::string_view transcript) const {
  // Template and rules are joined first and the transcript goes in last, so the search for the
  // placeholder covers both parts.
  std::string text(prompt_template());
  text += "\n\n";
  text += SPEAKER_IDENTITY_RULES;
  return replace_placeholder(text, "{transcription}", transcript);
}

}  // namespace orlix::ai
