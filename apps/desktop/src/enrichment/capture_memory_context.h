// The recent notes and recent activity handed to note enrichment after a capture, so that the language model
// sees a little of the user's history. Nothing at all when memory is off (disable_memory, or context_notes 0)
// or when there is nothing to show; redact mode keeps the interaction logs out (notes only).
//   auto memory = build_capture_memory_context(*state, owner_key, state->agent().config_copy());
// Blocks on the database and the log files: call it from the blocking pool. Never fails: a read that fails
// leaves its part out.
#pragma once

#include <optional>
#include <string_view>

#include "app/app_state.h"
#include "orlix/agent/config.h"
#include "orlix/ai/memory_context.h"

namespace orlix::enrichment {

inline constexpr std::size_t kCaptureMemoryBudgetChars = 4000;
inline constexpr std::uint32_t kCaptureMemoryLogDays = 3;

std::optional<ai::MemoryContext> build_capture_memory_context(const app::AppState& state, std::string_view owner_key,
                                                              const agent::AgentConfig& config);

}  // namespace orlix::enrichment
