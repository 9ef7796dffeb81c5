// Project operations spoken in a note: whether the enrichment asks the model at all (the gate), whether it
// applies the answer, and the application itself (create, update, link, archive, reactivate, then the note's
// project).
//   mine_project_operations({.conn = conn, .owner_key = key, .user_id = uid, .note_id = id, .transcript = text,
//                            .processor = processor, .gate = *agent.api_gate(), .privacy_unchanged = unchanged,
//                            .units_used = &units});
// Blocks on the database and the model: run it on the blocking pool, inside the enrichment task.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "orlix/ai/project_operations_result.h"
#include "orlix/db/connection.h"

namespace orlix::agent {
class ApiGate;
}
namespace orlix::ai {
class AiProcessor;
struct MemoryContext;
}  // namespace orlix::ai

namespace orlix::enrichment {

// Operations below this confidence are skipped one by one; a result needs it overall to be applied.
inline constexpr float kProjectOperationMinConfidence = 0.72F;
// The overall confidence a result without operations needs for its project hint alone to link the note.
inline constexpr float kProjectHintMinConfidence = 0.88F;

// True when the result holds an operation and its confidence is at least 0.72, or holds none but has a hint
// and its confidence is at least 0.88.
bool should_apply_project_operations(const ai::ProjectOperationsResult& result);

// Applies the operations in order; each failure is logged and the next one follows. The note is then linked to
// the project of the last successful create, update, link or reactivate; without one, to the project the hint
// names when the overall confidence is at least 0.88. Names are matched by ProjectRepository::find_by_name.
// Status and health words that are not recognised are left out (create: active and green).
void apply_project_operations(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                              std::optional<std::int64_t> note_id, const ai::ProjectOperationsResult& result);

struct ProjectOperationsPass {
  db::Connection& conn;
  std::string_view owner_key;
  std::int64_t user_id = 0;
  std::optional<std::int64_t> note_id;
  std::string_view transcript;
  const ai::AiProcessor& processor;
  const ai::MemoryContext* memory = nullptr;
  agent::ApiGate& gate;
  std::function<bool()> privacy_unchanged;  // the enrichment's privacy generation still at its start value
  std::uint32_t* units_used = nullptr;      // the enrichment task's count, raised by the one unit spent
};

// The enrichment's project step: nothing unless the transcript reads as a project command, the gate admits one
// request (a refusal skips silently) and the privacy settings are unchanged; then one detection over the
// user's project names, one unit spent whatever its outcome, and the application when the privacy settings are
// still unchanged and should_apply_project_operations() holds.
void mine_project_operations(const ProjectOperationsPass& pass);

}  // namespace orlix::enrichment
