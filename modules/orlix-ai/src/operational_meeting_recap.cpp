/*
 * Renders a meeting recap as plain text and derives speaker names keyed by speaker number. The
 * detailed recap first builds one map from speaker label to name, then renders the topics in
 * order, using the map to put names in place of labels among action owners. The section and action
 * helpers collapse white space and drop blank items, which lets a topic with nothing to say
 * disappear.
 */
#include "orlix/ai/operational_meeting_recap.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kNoValue = "\u2014";  // em dash

// Words that diarization writes before a speaker number, in the languages transcripts come in.
constexpr std::array<std::string_view, 4> kSpeakerWords = {"speaker", "intervenant", "hablante", "sprecher"};

// Labels and names are trimmed, and blank ones skipped. When two resolutions share a label the
// later one wins. The transparent comparator lets render_topic look up a string_view without
// building a string.
std::map<std::string, std::string, std::less<>> label_names(const std::vector<OperationalSpeakerResolution>& resolutions) {
  std::map<std::string, std::string, std::less<>> names;
  for (const auto& resolution : resolutions) {
    const std::string_view name = text::trim_white_space(resolution.name);
    for (const auto& label : resolution.labels) {
      const std::string_view trimmed = text::trim_white_space(label);
      if (trimmed.empty() || name.empty()) continue;
      names.insert_or_assign(std::string(trimmed), std::string(name));
    }
  }
  return names;
}

std::optional<std::string> render_topic(const OperationalMeetingTopic& topic,
                                        const std::map<std::string, std::string, std::less<>>& names) {
  const std::string title = text::collapse_white_space(topic.title);
  // A topic without a title is dropped even if it has content.
  if (title.empty()) return std::nullopt;
  std::vector<std::string> lines{fmt::format("{} \u00B7 {}", title, topic_status_label(topic.status))};
  if (topic.context) {
    const std::string context = text::collapse_white_space(*topic.context);
    if (!context.empty()) lines.push_back(fmt::format("Contexte : {}", context));
  }
  push_recap_section(lines, "Arbitrages", topic.arbitration);
  push_recap_section(lines, "R\u00E9sultat", topic.outcomes);
  push_recap_section(lines, "Chiffres", topic.figures);
  push_recap_section(lines, "\u00C0 trancher", topic.open_points);

  std::vector<std::string> actions;
  // Copied on purpose: the owner may be overwritten below, and the topic is const.
  for (OperationalMeetingAction action : topic.actions) {
    if (action.owner) {
      // The owner is trimmed like the map's keys but compared with case. An owner that matches no
      // label is kept as written.
      if (auto it = names.find(text::trim_white_space(*action.owner)); it != names.end()) action.owner = it->second;
    }
    if (auto line = format_recap_action(action)) actions.push_back(std::move(*line));
  }
  push_recap_section(lines, "Actions", actions);

  // Only the heading was written, so the topic carries nothing worth showing.
  if (lines.size() == 1) return std::nullopt;
  std::string block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) block += '\n';
    block += lines[i];
  }
  return block;
}

}  // namespace

std::string_view topic_status_label(TopicStatus status) {
  switch (status) {
    case TopicStatus::Decided: return "ACT\u00C9";
    case TopicStatus::PartiallyDecided: return "PARTIELLEMENT ACT\u00C9";
    case TopicStatus::Delivered: return "LIVR\u00C9";
    case TopicStatus::Open: return "OUVERT";
    case TopicStatus::Deferred: return "REPORT\u00C9";
    case TopicStatus::Incident: return "INCIDENT";
    case TopicStatus::Information: return "INFORMATION";
  }
  return "INFORMATION";
}

// The label depends on what survives, so items are filtered before anything is written. The items
// "a  b" and " " under "Actions" give the lines "Actions" and "• a b"; blank items alone add no
// line.
void push_recap_section(std::vector<std::string>& lines, std::string_view label, const std::vector<std::string>& items) {
  std::vector<std::string> kept;
  for (const auto& item : items) {
    std::string collapsed = text::collapse_white_space(item);
    if (!collapsed.empty()) kept.push_back(std::move(collapsed));
  }
  if (kept.empty()) return;
  lines.emplace_back(label);
  for (const auto& item : kept) lines.push_back(fmt::format("\u2022 {}", item));
}

// Without action text there is no line, even if an owner or date is set. Owner "Sales", action
// "send  draft" and no date give "Sales → send draft → —".
std::optional<std::string> format_recap_action(const OperationalMeetingAction& action) {
  const std::string text = text::collapse_white_space(action.action);
  if (text.empty()) return std::nullopt;
  const auto or_dash = [](const std::optional<std::string>& value) {
    std::string collapsed = value ? text::collapse_white_space(*value) : std::string();
    return collapsed.empty() ? std::string(kNoValue) : collapsed;
  };
  return fmt::format("{} \u2192 {} \u2192 {}", or_dash(action.owner), text, or_dash(action.due_date));
}

std::optional<std::string> OperationalMeetingRecap::render_detailed_recap() const {
  if (topic_recaps.empty()) return std::nullopt;
  const auto names = label_names(speaker_resolutions);
  std::string out;
  for (const auto& topic : topic_recaps) {
    auto block = render_topic(topic, names);
    if (!block) continue;
    // Tests the output and not the index, so a skipped first topic leaves no blank lines at the
    // top.
    if (!out.empty()) out += "\n\n";
    out += *block;
  }
  // Topics that all render to nothing give nullopt, the same as having no topics.
  if (out.empty()) return std::nullopt;
  return out;
}

// Keeps only labels made of a known speaker word and a number: "Speaker 2" gives the key "2",
// while "Speaker A" and the single word "speaker_2" are skipped.
std::map<std::string, std::string> OperationalMeetingRecap::ai_speaker_names() const {
  std::map<std::string, std::string> names;
  for (const auto& resolution : speaker_resolutions) {
    const std::string_view name = text::trim_white_space(resolution.name);
    if (name.empty()) continue;
    for (const auto& label : resolution.labels) {
      const auto words = text::split_white_space(label);
      if (words.size() != 2) continue;
      const std::string word = text::to_ascii_lowercase(words[0]);
      if (std::find(kSpeakerWords.begin(), kSpeakerWords.end(), word) == kSpeakerWords.end()) continue;
      const std::string_view number = words[1];
      // A word from the split is not empty, so all_of cannot pass on an empty range here. The
      // digits stay text, so "02" and "2" are different keys.
      if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      // The first name for a number wins, unlike label_names, where the last does. "Speaker 1" and
      // "Intervenant 1" share the key "1".
      names.try_emplace(std::string(number), std::string(name));
    }
  }
  return names;
}

}  // namespace orlix::ai
