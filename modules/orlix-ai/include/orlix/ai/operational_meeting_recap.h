// The operational recap of one recorded meeting: topics with the status each reached, decisions, open points,
// actions, the next step, the participants, and how diarization labels were resolved to names. It arrives whole
// in the backend's extraction reply; its topics and speaker resolutions are also kept in a note's metadata under
// `topicRecaps` and `speakerResolutions`, written with the same keys (snake case) and read back with these
// declarations. Only the JSON shape is checked: empty titles, a label resolved twice or a status that
// contradicts a topic's outcomes are all accepted.
// Two derived views are pure functions of the record: the plain-text recap with French section labels that a
// note keeps as its formatted text, and the speaker numbers resolved to names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::ai {

// How far a topic got. Producers write statuses loosely, so every name outside the first six (other letter
// cases included) reads as Information rather than failing the whole reply.
enum class TopicStatus { Decided, PartiallyDecided, Delivered, Open, Deferred, Incident, Information };

// On what ground diarization labels were resolved to a person.
enum class SpeakerResolutionBasis {
  ExplicitSelfIdentification,  // the person named themself
  DirectAddress,               // another speaker addressed them by name, unambiguously
  RepeatedConsistentEvidence,  // repeated conversational evidence for one consistent mapping
};

struct OperationalMeetingAction {
  std::optional<std::string> owner;
  std::string action;
  std::optional<std::string> due_date;  // as written by the producer, never parsed
};

struct OperationalMeetingTopic {
  std::string title;
  std::optional<std::string> context;
  std::vector<std::string> arbitration;  // trade-offs settled on the topic
  TopicStatus status = TopicStatus::Information;
  std::vector<std::string> outcomes;
  std::vector<std::string> figures;  // numbers and amounts quoted
  std::vector<std::string> open_points;
  std::vector<OperationalMeetingAction> actions;
};

struct OperationalSpeakerResolution {
  std::vector<std::string> labels;  // the diarization labels that stand for this person
  std::string name;
  SpeakerResolutionBasis basis = SpeakerResolutionBasis::ExplicitSelfIdentification;
};

struct OperationalMeetingRecap {
  std::string title;
  std::optional<std::string> objective;
  std::vector<OperationalMeetingTopic> topic_recaps;
  std::vector<OperationalSpeakerResolution> speaker_resolutions;
  std::vector<std::string> decisions;
  std::vector<std::string> open_points;
  std::vector<OperationalMeetingAction> actions;  // agreed for the meeting as a whole
  std::optional<std::string> next_step;
  std::vector<std::string> participants;  // by name where resolved, else by diarization label

  // One block per topic that has a title and something under it: "{title} · {STATUS}", then "Contexte : …"
  // and the sections Arbitrages, Résultat, Chiffres, À trancher and Actions as bullet lines; blocks separated
  // by a blank line. Action owners that are resolved diarization labels print as the name (for a label
  // resolved twice, the last resolution wins). None when no topic renders.
  std::optional<std::string> render_detailed_recap() const;

  // Speaker number -> name, from labels of the form "<word> <digits>" whose word is speaker, intervenant,
  // hablante or sprecher in any ASCII case ("Speaker 07" gives key "07"). The first resolution to claim a
  // number wins; resolutions with a blank name are skipped.
  std::map<std::string, std::string> ai_speaker_names() const;
};

// The upper-case French label printed after a topic's title ("ACTÉ", "OUVERT", ...).
std::string_view topic_status_label(TopicStatus status);

// Appends `label` and one "• {item}" line per item that is not blank, each item's white space collapsed;
// appends nothing when every item is blank.
void push_recap_section(std::vector<std::string>& lines, std::string_view label, const std::vector<std::string>& items);

// "{owner} → {action} → {due}", each collapsed, with "—" for a missing or blank owner or due date; none when
// the action text is blank.
std::optional<std::string> format_recap_action(const OperationalMeetingAction& action);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::TopicStatus> {
  static constexpr std::string_view names[] = {"decided",  "partially_decided", "delivered",  "open",
                                               "deferred", "incident",          "information"};
  static constexpr ai::TopicStatus catch_all = ai::TopicStatus::Information;
};

template <>
struct Enum<ai::SpeakerResolutionBasis> {
  static constexpr std::string_view names[] = {"explicit_self_identification", "direct_address",
                                               "repeated_consistent_evidence"};
};

template <>
struct Record<ai::OperationalMeetingAction> {
  using T = ai::OperationalMeetingAction;
  static constexpr std::string_view name = "OperationalMeetingAction";
  static constexpr auto fields = std::tuple{
      optional("owner", &T::owner),
      required("action", &T::action),
      optional("due_date", &T::due_date),
  };
};

template <>
struct Record<ai::OperationalMeetingTopic> {
  using T = ai::OperationalMeetingTopic;
  static constexpr std::string_view name = "OperationalMeetingTopic";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      optional("context", &T::context),
      defaulted("arbitration", &T::arbitration),
      required("status", &T::status),
      defaulted("outcomes", &T::outcomes),
      defaulted("figures", &T::figures),
      defaulted("open_points", &T::open_points),
      defaulted("actions", &T::actions),
  };
};

template <>
struct Record<ai::OperationalSpeakerResolution> {
  using T = ai::OperationalSpeakerResolution;
  static constexpr std::string_view name = "OperationalSpeakerResolution";
  static constexpr auto fields = std::tuple{
      defaulted("labels", &T::labels),
      required("name", &T::name),
      required("basis", &T::basis),
  };
};

template <>
struct Record<ai::OperationalMeetingRecap> {
  using T = ai::OperationalMeetingRecap;
  static constexpr std::string_view name = "OperationalMeetingRecap";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      optional("objective", &T::objective),
      defaulted("topic_recaps", &T::topic_recaps),
      defaulted("speaker_resolutions", &T::speaker_resolutions),
      defaulted("decisions", &T::decisions),
      defaulted("open_points", &T::open_points),
      defaulted("actions", &T::actions),
      optional("next_step", &T::next_step),
      defaulted("participants", &T::participants),
  };
};

}  // namespace orlix::json
