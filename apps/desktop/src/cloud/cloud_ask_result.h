// The backend's Ask reply: the answer text and, depending on the request, a recent-activity briefing, a
// proposed task action plan and the memory sources the answer drew on. Ids of notes and tasks are kept as
// given, in order and with duplicates; nothing checks that they exist. Read from the reply body in one pass; a
// failure anywhere refuses the whole reply. An absent or null structured part is none, not a failure.
//   Result<cloud::CloudAskResult> r = cloud::read_cloud_ask_result(body);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"
#include "orlix/tasks/cloud_proposed_action.h"

namespace orlix::cloud {

struct CloudRecentBriefingTopic {
  std::string title;
  std::string summary;
  std::vector<std::int64_t> note_ids;
};

// A point that needs the user's attention; `kind` is free text, kept as received.
struct CloudRecentBriefingPoint {
  std::string kind;
  std::string text;
  std::vector<std::int64_t> note_ids;
};

struct CloudRecentBriefing {
  std::string headline;
  std::string overview;
  std::vector<std::int64_t> overview_note_ids;
  std::vector<CloudRecentBriefingTopic> topics;
  std::vector<CloudRecentBriefingPoint> attention;
};

struct CloudProposedActionPlan {
  std::string summary;
  std::vector<tasks::CloudProposedAction> actions;
};

struct CloudMemorySources {
  std::vector<std::int64_t> note_ids;
  std::vector<std::int64_t> task_ids;
};

struct CloudAskResult {
  std::string answer;
  std::string profile;
  std::optional<CloudRecentBriefing> briefing;
  std::optional<CloudProposedActionPlan> action_plan;
  bool fallback_used = false;
  std::string prompt_version;
  std::optional<CloudMemorySources> memory_sources;
};

// Reads a reply body; fails with the serialization error of the first reading failure.
Result<CloudAskResult> read_cloud_ask_result(std::span<const std::uint8_t> body);

}  // namespace orlix::cloud

namespace orlix::json {

template <>
struct Record<cloud::CloudRecentBriefingTopic> {
  using T = cloud::CloudRecentBriefingTopic;
  static constexpr std::string_view name = "CloudRecentBriefingTopic";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      required("summary", &T::summary),
      defaulted("note_ids", &T::note_ids),
  };
};

template <>
struct Record<cloud::CloudRecentBriefingPoint> {
  using T = cloud::CloudRecentBriefingPoint;
  static constexpr std::string_view name = "CloudRecentBriefingPoint";
  static constexpr auto fields = std::tuple{
      required("kind", &T::kind),
      required("text", &T::text),
      defaulted("note_ids", &T::note_ids),
  };
};

template <>
struct Record<cloud::CloudRecentBriefing> {
  using T = cloud::CloudRecentBriefing;
  static constexpr std::string_view name = "CloudRecentBriefing";
  static constexpr auto fields = std::tuple{
      required("headline", &T::headline),
      required("overview", &T::overview),
      defaulted("overview_note_ids", &T::overview_note_ids),
      defaulted("topics", &T::topics),
      defaulted("attention", &T::attention),
  };
};

template <>
struct Record<cloud::CloudProposedActionPlan> {
  using T = cloud::CloudProposedActionPlan;
  static constexpr std::string_view name = "CloudProposedActionPlan";
  static constexpr auto fields = std::tuple{
      required("summary", &T::summary),
      defaulted("actions", &T::actions),
  };
};

template <>
struct Record<cloud::CloudMemorySources> {
  using T = cloud::CloudMemorySources;
  static constexpr std::string_view name = "CloudMemorySources";
  static constexpr auto fields = std::tuple{
      defaulted("note_ids", &T::note_ids),
      defaulted("task_ids", &T::task_ids),
  };
};

template <>
struct Record<cloud::CloudAskResult> {
  using T = cloud::CloudAskResult;
  static constexpr std::string_view name = "CloudAskResult";
  static constexpr auto fields = std::tuple{
      required("answer", &T::answer),
      required("profile", &T::profile),
      optional("briefing", &T::briefing),
      optional("action_plan", &T::action_plan),
      required("fallback_used", &T::fallback_used),
      required("prompt_version", &T::prompt_version),
      optional("memory_sources", &T::memory_sources),
  };
};

}  // namespace orlix::json
