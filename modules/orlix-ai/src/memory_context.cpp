/*
 * Builds a block of recent notes and activity within a character budget and puts it in front of a
 * prompt. Notes are written first and the logs share what is left, so long notes can crowd the
 * activity out. Without notes and logs the prompt is returned unchanged.
 */
#include "orlix/ai/memory_context.h"

#include <fmt/format.h>

#include "orlix/core/log.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kMemoryContextLogTarget = "orlix_ai::memory";
constexpr std::string_view kNotesHeader = "## Recent Notes\n";
constexpr std::string_view kActivityHeader = "## Recent Activity\n";
// The activity block is written only when more than this much budget is left after the notes.
constexpr std::size_t kActivityMinimumRoom = 100;

// Plain unsigned subtraction would wrap to a huge budget when the header is larger than max_chars;
// here the budget becomes 0.
std::size_t saturating_sub(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

}  // namespace

// Callable on an rvalue only, so it chains on a temporary; a named context needs std::move.
MemoryContext MemoryContext::with_notes(std::vector<MemoryNote> replacement) && {
  notes = std::move(replacement);
  return std::move(*this);
}

MemoryContext MemoryContext::with_logs(std::vector<std::string> replacement) && {
  logs = std::move(replacement);
  return std::move(*this);
}

std::string MemoryContext::build() const {
  if (notes.empty() && logs.empty()) return {};
  std::string out;
  std::size_t remaining = max_chars;
  if (!notes.empty()) {
    out += kNotesHeader;
    remaining = saturating_sub(max_chars, kNotesHeader.size() + 1);  // the header and the closing blank line
    for (const MemoryNote& note : notes) {
      const std::string entry = fmt::format("[{}] {}: {}\n", note.date, note.title, note.summary);
      // Stops at the first note that does not fit, even if a later, shorter one would, so the
      // notes shown are an unbroken run from the front.
      if (entry.size() > remaining) break;
      out += entry;
      remaining -= entry.size();
    }
    out += '\n';
  }
  if (!logs.empty() && remaining > kActivityMinimumRoom) {
    out += kActivityHeader;
    // Cannot wrap, since more than 100 is left and the header takes 19. With 101 left, 82 remain,
    // which admits an entry of at most 81 plus its line break.
    remaining -= kActivityHeader.size();
    for (const std::string& entry : logs) {
      if (entry.size() >= remaining) break;  // the entry and its line break must both fit
      out += entry;
      out += '\n';
      remaining -= entry.size() + 1;
    }
  }
  log::debug(kMemoryContextLogTarget, "Built memory context: {} chars, {} notes, {} logs", out.size(), notes.size(), logs.size());
  return out;
}

std::string MemoryContext::format_prompt(std::string_view prompt) const {
  const std::string context = build();
  if (context.empty()) return std::string(prompt);
  return fmt::format(
      "You have access to the following context from the user's notes and recent activity:\n\n{}\n---\n\n{}",
      context, prompt);
}

}  // namespace orlix::ai
