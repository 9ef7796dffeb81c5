// The memory snapshot that the backend's memory agent answers from, its pieces taken from the conversation,
// and its wire form: one compact JSON object of at most 31000 characters, shortened by fixed compaction steps
// when it is larger.
//   MemoryAgentSnapshot s{.as_of_date = "2024-03-10", .conversation = turns, .recent_captures = recent};
//   auto text = ask::serialize_memory_agent_snapshot(std::move(s));   // or the error to end the Ask with
// Keys are written in declaration order; an absent optional is written as null, never left out. Pure functions;
// safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ask/ask_failure.h"
#include "ask/qa_turn.h"
#include "records/command_replies.h"

namespace orlix::ask {

inline constexpr std::size_t kSnapshotMaxChars = 31000;
inline constexpr std::string_view kSnapshotTooLargeText = "Ask memory context is too large after safe compaction.";

// One item of the conversation: "role", "text", "note_ids", "task_ids".
struct SnapshotTurn {
  std::string role;  // "user" or "assistant"
  std::string text;  // trimmed, at most 600 characters
  std::vector<std::int64_t> note_ids;  // positive ids, at most 12
  std::vector<std::int64_t> task_ids;  // positive ids, at most 30
  friend bool operator==(const SnapshotTurn&, const SnapshotTurn&) = default;
};

// One open task, as the snapshot's builder fills it.
struct SnapshotTask {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> description;
  std::string status;
  std::string priority;
  std::optional<std::string> due_date;
  std::optional<std::string> assignee;
  std::optional<std::string> project;
  std::optional<std::string> next_action;
  std::string created_at;
  std::optional<std::int64_t> note_id;
  friend bool operator==(const SnapshotTask&, const SnapshotTask&) = default;
};

struct MemoryAgentSnapshot {
  std::uint8_t version = 3;  // format version, always 3
  std::string as_of_date;    // today's local date, "YYYY-MM-DD"
  bool exact_scope = false;  // the turn is bound to an exact scope
  std::vector<SnapshotTurn> conversation;  // oldest first
  std::vector<SnapshotTask> open_tasks;
  std::vector<std::int64_t> focus_task_ids;
  std::vector<records::MemoryCapture> recent_captures;
  std::vector<records::MemoryCapture> scoped_captures;
  std::vector<records::MemoryCapture> search_results;
};

// The conversation item of a turn; none when the role is not exactly "user" or "assistant" or the text is blank.
std::optional<SnapshotTurn> snapshot_turn_from_history(const QATurn& turn);

// The positive task ids cited by the newest turn when `refer_to_cited_tasks` holds and that turn is the
// assistant's; empty otherwise. Older turns are never consulted.
std::set<std::int64_t> referenced_task_ids_for_snapshot(const std::vector<QATurn>& history, bool refer_to_cited_tasks);

// With exact_scope: keeps the last 2 conversation items, the open tasks named in focus_task_ids (none when it is
// empty), and no recent captures or search results. Without it nothing changes. Idempotent.
void constrain_memory_snapshot_to_exact_scope(MemoryAgentSnapshot& snapshot);

// The exact-scope constraint, then compact JSON of at most 31000 characters. While it is longer, one item goes
// per step, by the first rule that applies: the last search result; the last recent capture while more than 4;
// the oldest conversation item while more than 4; the last open task while more than 20, its id leaving
// focus_task_ids. When none applies: ContextTooLarge, kSnapshotTooLargeText. Scoped captures are never shortened.
AskResult<std::string> serialize_memory_agent_snapshot(MemoryAgentSnapshot snapshot);

}  // namespace orlix::ask
