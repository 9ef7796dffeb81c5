// The `agent_tasks` table: the log of background agent work items. Not scoped to an account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"
#include "orlix/db/stored_date_time.h"

namespace orlix::db {

enum class AgentTaskStatus { Pending, Running, Completed, Failed, Cancelled };
inline constexpr auto kAgentTaskStatusTexts = enum_table<AgentTaskStatus>(
    "AgentTaskStatus", {{AgentTaskStatus::Pending, "pending"},
                        {AgentTaskStatus::Running, "running"},
                        {AgentTaskStatus::Completed, "completed"},
                        {AgentTaskStatus::Failed, "failed"},
                        {AgentTaskStatus::Cancelled, "cancelled"}});
constexpr const auto& enum_texts(AgentTaskStatus) { return kAgentTaskStatusTexts; }

namespace agent_task {

// The date-times keep the offset they are written with; read back they carry +00:00.
struct Model {
  std::int64_t id = 0;
  std::string agent_id;  // the agent that runs the task, e.g. "note_append"
  AgentTaskStatus status = AgentTaskStatus::Pending;
  std::int32_t priority = 0;
  std::string input_json;
  std::optional<std::string> output_json;
  std::optional<std::string> error_message;
  std::optional<std::string> prompt_version;
  std::optional<std::int32_t> estimated_cost;  // given by the caller at creation, passed through
  std::optional<std::int32_t> actual_cost;     // reported at completion, passed through
  OffsetDateTime created_at;
  std::optional<OffsetDateTime> started_at;
  std::optional<OffsetDateTime> completed_at;
  std::optional<OffsetDateTime> cancelled_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "agent_tasks",
    key("id", &Model::id),
    field("agent_id", &Model::agent_id),
    field("status", &Model::status),
    field("priority", &Model::priority),
    field("input_json", &Model::input_json),
    field("output_json", &Model::output_json),
    field("error_message", &Model::error_message),
    field("prompt_version", &Model::prompt_version),
    field("estimated_cost", &Model::estimated_cost),
    field("actual_cost", &Model::actual_cost),
    field("created_at", &Model::created_at),
    field("started_at", &Model::started_at),
    field("completed_at", &Model::completed_at),
    field("cancelled_at", &Model::cancelled_at),
};

}  // namespace agent_task
}  // namespace orlix::db
