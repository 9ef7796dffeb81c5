// The reply of apply_project_voice_text: where the commands were found, how many, how many were applied, and
// each one's outcome in command order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::records {

struct ProjectVoiceOperation {
  std::string command;  // the command's name; "apply_project_voice" when a database call failed
  bool success = false;
  std::string message;
  std::optional<std::int64_t> project_id;  // the project created or changed; none when nothing changed
};

struct ProjectVoiceResult {
  std::string source;  // "cloud-project-voice", "heuristic" or "empty"
  std::uint64_t extracted_count = 0;
  std::uint64_t applied_count = 0;
  std::vector<ProjectVoiceOperation> operations;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::ProjectVoiceOperation> {
  using T = records::ProjectVoiceOperation;
  static constexpr std::string_view name = "ProjectVoiceOperation";
  static constexpr auto fields = std::tuple{
      required("command", &T::command),
      required("success", &T::success),
      required("message", &T::message),
      optional("projectId", &T::project_id),
  };
};

template <>
struct Record<records::ProjectVoiceResult> {
  using T = records::ProjectVoiceResult;
  static constexpr std::string_view name = "ProjectVoiceResult";
  static constexpr auto fields = std::tuple{
      required("source", &T::source),
      required("extractedCount", &T::extracted_count),
      required("appliedCount", &T::applied_count),
      required("operations", &T::operations),
  };
};

}  // namespace orlix::json
