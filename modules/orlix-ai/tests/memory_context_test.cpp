/*
 * Pins the exact text that a memory context adds in front of a prompt, and how a byte budget cuts
 * it. Notes come first, then activity, each under its own header, and an empty context adds
 * nothing. The small helpers build contexts whose entry sizes are known, so the budget cases can
 * sit right on the limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/ai/memory_context.h"

namespace orlix::ai {
namespace {

// The default date is part of the expected texts and of the sizes in the budget cases, so changing
// it breaks both.
MemoryNote note(std::string title, std::string summary, std::string date = "2024-05-01T08:00:00Z") {
  return MemoryNote{.title = std::move(title), .summary = std::move(summary), .date = std::move(date)};
}

MemoryContext context(std::vector<MemoryNote> notes, std::vector<std::string> logs, std::size_t max_chars) {
  MemoryContext c{.max_chars = max_chars};
  return std::move(c).with_notes(std::move(notes)).with_logs(std::move(logs));
}

TEST(MemoryContext, EmptyContextLeavesThePromptAlone) {
  const MemoryContext empty;
  EXPECT_EQ(empty.build(), "");
  EXPECT_EQ(empty.format_prompt("Extract this."), "Extract this.");
}

// An empty summary still leaves "Standup: " with its trailing space, and a line break inside a log
// entry is kept as it is.
TEST(MemoryContext, RendersNotesThenActivityBehindTheIntroduction) {
  const auto c = context({note("Budget", "Cut 10%"), note("Standup", "", "2024-05-02T09:00:00Z")},
                         {"Day 1: wrote notes", "Day 2: two meetings\nand a call"}, 4000);
  EXPECT_EQ(c.build(),
            "## Recent Notes\n"
            "[2024-05-01T08:00:00Z] Budget: Cut 10%\n"
            "[2024-05-02T09:00:00Z] Standup: \n"
            "\n"
            "## Recent Activity\n"
            "Day 1: wrote notes\n"
            "Day 2: two meetings\nand a call\n");
  EXPECT_EQ(context({note("A", "B")}, {}, 4000).format_prompt("Extract this."),
            "You have access to the following context from the user's notes and recent activity:\n\n"
            "## Recent Notes\n[2024-05-01T08:00:00Z] A: B\n\n\n---\n\nExtract this.");
}

TEST(MemoryContext, KeepsToTheBudgetAtItsEdges) {
  const std::string entry = "[2024-05-01T08:00:00Z] Title: Summary\n";
  struct Case {
    const char* name;
    MemoryContext context;
    std::string expect;
  };
  // The budget is no hard cap: with 3 bytes the notes header is still written. An entry that does
  // not fit ends its block, so a shorter one behind it is left out as well.
  const Case cases[] = {
      {"note_exactly_the_remaining_size_is_kept", context({note("Title", "Summary")}, {}, 17 + entry.size()),
       "## Recent Notes\n" + entry + "\n"},
      {"note_one_byte_over_leaves_the_header_only", context({note("Title", "Summary")}, {}, 16 + entry.size()),
       "## Recent Notes\n\n"},
      {"first_note_too_long_stops_the_block", context({note("Title", std::string(100, 's')), note("T", "s")}, {}, 60),
       "## Recent Notes\n\n"},
      {"tiny_budget_still_writes_the_notes_header", context({note("Title", "Summary")}, {}, 3), "## Recent Notes\n\n"},
      {"entries_only_with_100_bytes_render_nothing", context({}, {"short"}, 100), ""},
      {"entries_only_with_101_bytes_render", context({}, {"short"}, 101), "## Recent Activity\nshort\n"},
      // 200 bytes leave 181 after the activity header: an entry must be shorter, to leave room for its break.
      {"entry_exactly_the_remaining_size_is_left_out", context({}, {std::string(181, 'x')}, 200), "## Recent Activity\n"},
      {"entry_one_byte_shorter_is_kept", context({}, {std::string(180, 'x')}, 200),
       "## Recent Activity\n" + std::string(180, 'x') + "\n"},
      {"a_long_first_entry_stops_the_block", context({}, {std::string(500, 'x'), "short"}, 200), "## Recent Activity\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.context.build(), c.expect);
  }
}

}  // namespace
}  // namespace orlix::ai
