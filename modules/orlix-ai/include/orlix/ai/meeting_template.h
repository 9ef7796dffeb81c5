// The eight meeting templates a recording can be tagged with: the id that commands and stored meetings use,
// the catalogue entry the UI lists, and the summary prompt each one asks the language model with.
//   auto kind = MeetingTemplateKind::parse(trimmed_id).value_or(MeetingTemplateKind::Generic);
//   std::string prompt = kind.format_prompt(cleaned_transcript);
// Immutable values; safe on any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::ai {

// The four lines added below every template prompt, on how diarization labels may be resolved to names.
inline constexpr std::string_view SPEAKER_IDENTITY_RULES =
    "Speaker identity rules:\n"
    "- Resolve a diarization label to a real name only from explicit self-identification, an unambiguous direct "
    "address, or repeated conversational evidence with one consistent mapping.\n"
    "- Use a resolved name consistently for participants and action owners; otherwise preserve the exact label.\n"
    "- Never infer identity from voice, gender, role, topic, stereotype, or one ambiguous mention.";

class MeetingTemplateKind {
 public:
  // In catalogue order.
  enum Kind { Generic, OneOnOne, Standup, Discovery, Weekly, Retrospective, Brainstorm, Lecture };
  static constexpr std::array<Kind, 8> all = {Generic, OneOnOne,      Standup,    Discovery,
                                              Weekly,  Retrospective, Brainstorm, Lecture};

  constexpr MeetingTemplateKind(Kind kind) : kind_(kind) {}  // NOLINT: implicit, so kinds read as constants

  // The kind whose id is exactly `id` ("one_on_one"); nothing for any other text, other letter cases and
  // surrounding blanks included. Callers that take user input trim it first.
  static std::optional<MeetingTemplateKind> parse(std::string_view id);

  Kind kind() const { return kind_; }
  std::string_view id() const;           // "one_on_one"
  std::string_view name() const;         // catalogue name, "1:1 Meeting"
  std::string_view icon() const;         // catalogue icon, one emoji
  std::string_view description() const;  // catalogue description
  std::string_view debug_name() const;   // as logs write it, "OneOnOne"

  // The template's prompt text (its "{transcription}" placeholder still in place).
  std::string_view prompt_template() const;

  // The template text, a blank line and SPEAKER_IDENTITY_RULES, with the transcript in place of the
  // placeholder. Inserted text is not scanned again, so a transcript holding "{transcription}" stays as it is.
  std::string format_prompt(std::string_view transcript) const;

  friend bool operator==(MeetingTemplateKind, MeetingTemplateKind) = default;

 private:
  Kind kind_;
};

}  // namespace orlix::ai
