// A little of the user's recent history put in front of language-model prompts: the latest notes (date, title,
// summary) and the latest activity entries, rendered under a byte budget.
//   auto context = MemoryContext{}.with_notes(recent_notes).with_logs(last_days);
//   std::string prompt = context.format_prompt(extraction_prompt);
// A plain value: building and rendering touch no storage and never fail. Safe to share read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::ai {

struct MemoryNote {
  std::string title;
  std::string summary;  // empty when the note has none
  std::string date;     // the note's creation time as written (RFC 3339 from the capture pipeline)
  std::vector<std::string> tags;  // carried, not rendered
  std::int64_t note_id = 0;       // carried, not rendered
};

struct MemoryContext {
  std::vector<MemoryNote> notes;  // in the order they are listed
  std::vector<std::string> logs;  // activity entries in the order they are listed; an entry may span lines
  std::size_t max_chars = 4000;   // budget of the rendered text, in bytes of UTF-8

  MemoryContext with_notes(std::vector<MemoryNote> replacement) &&;
  MemoryContext with_logs(std::vector<std::string> replacement) &&;

  // The context as prompt text: a "## Recent Notes" block of "[date] title: summary" lines, then, when more
  // than 100 bytes of budget remain, a "## Recent Activity" block. Each block stops at the first entry that
  // does not fit. The notes header and its closing blank line (17 bytes) are written whenever there are notes,
  // even past the budget. Empty when there are neither notes nor entries.
  std::string build() const;

  // `prompt` behind an introduction and the rendered context, or `prompt` alone when nothing renders.
  std::string format_prompt(std::string_view prompt) const;
};

}  // namespace orlix::ai
