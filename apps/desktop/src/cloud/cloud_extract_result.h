// The backend's extraction reply: the note's title and summary, its detected content type, tags, action items,
// and when the note holds them a workout and an operational meeting recap. Read from the reply body in one
// pass; a failure anywhere (a nested record included) refuses the whole reply, and nothing of it is used.
//   Result<cloud::CloudExtractResult> r = cloud::read_cloud_extract_result(body);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/ai/operational_meeting_recap.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::cloud {

struct CloudExtractResult {
  std::string title;
  std::string summary;
  ai::NoteContentType content_type = ai::NoteContentType::Other;
  std::optional<std::string> project_hint;
  std::optional<ai::WorkoutData> workout_data;
  std::vector<ai::Tag> tags;
  std::vector<ai::ActionItem> action_items;
  std::optional<ai::OperationalMeetingRecap> meeting_recap;
  std::string prompt_version;  // the backend's prompt that produced the reply
};

// Reads a reply body; fails with the serialization error of the first reading failure.
Result<CloudExtractResult> read_cloud_extract_result(std::span<const std::uint8_t> body);

}  // namespace orlix::cloud

namespace orlix::json {

template <>
struct Record<cloud::CloudExtractResult> {
  using T = cloud::CloudExtractResult;
  static constexpr std::string_view name = "CloudExtractResult";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      required("summary", &T::summary),
      required("content_type", &T::content_type),
      optional("project_hint", &T::project_hint),
      optional("workout_data", &T::workout_data),
      defaulted("tags", &T::tags),
      defaulted("action_items", &T::action_items),
      optional("meeting_recap", &T::meeting_recap),
      required("prompt_version", &T::prompt_version),
  };
};

}  // namespace orlix::json
