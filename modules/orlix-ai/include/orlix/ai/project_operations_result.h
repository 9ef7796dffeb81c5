// The project operations the language model found in a transcript (create, update, link, archive, reactivate).
// Status and health are asked for from fixed sets but kept as received; the confidence is not range-checked.
//   Result<ProjectOperationsResult> r = ai::read_project_operations_result(answer_text);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

enum class ProjectOperationAction { Create, Update, Link, Archive, Reactivate };

struct ProjectOperation {
  ProjectOperationAction action = ProjectOperationAction::Link;
  std::string project_name;  // as the model matched or proposed it
  std::optional<std::string> description;
  std::optional<std::string> status;  // asked for "active", "on_hold" or "completed"
  std::optional<std::string> health;  // asked for "green", "yellow" or "red"
  float confidence = 0;
};

struct ProjectOperationsResult {
  std::vector<ProjectOperation> operations;
  float confidence = 0;
  std::optional<std::string> project_hint;
};

// Reads the language model's answer (one JSON text); fails with the first reading failure.
Result<ProjectOperationsResult> read_project_operations_result(std::string_view text);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::ProjectOperationAction> {
  static constexpr std::string_view names[] = {"create", "update", "link", "archive", "reactivate"};
};

template <>
struct Record<ai::ProjectOperation> {
  using T = ai::ProjectOperation;
  static constexpr std::string_view name = "ProjectOperation";
  static constexpr auto fields = std::tuple{
      required("action", &T::action),
      required("project_name", &T::project_name),
      optional("description", &T::description),
      optional("status", &T::status),
      optional("health", &T::health),
      required("confidence", &T::confidence),
  };
};

template <>
struct Record<ai::ProjectOperationsResult> {
  using T = ai::ProjectOperationsResult;
  static constexpr std::string_view name = "ProjectOperationsResult";
  static constexpr auto fields = std::tuple{
      required("operations", &T::operations),
      required("confidence", &T::confidence),
      optional("project_hint", &T::project_hint),
  };
};

}  // namespace orlix::json
