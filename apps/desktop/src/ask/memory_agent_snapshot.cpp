/*
 * Shrinks the memory snapshot to fit and writes it as JSON. The json::Record specialisations map
 * each struct to its keys for json::to_text. serialize_memory_agent_snapshot works on its own
 * copy: it applies the exact-scope constraint, then writes, measures and removes one item at a
 * time until the text fits or no rule applies. The two helpers on history turns supply
 * conversation items and cited task ids to the code that fills the snapshot.
 */
#include "ask/memory_agent_snapshot.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ask/match_text.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/json/convert.h"
#include "orlix/json/record.h"

namespace orlix::json {

template <>
struct Record<ask::SnapshotTurn> {
  using T = ask::SnapshotTurn;
  static constexpr std::string_view name = "SnapshotTurn";
  // The order of the tuple is the order of the keys in the JSON, so moving an entry changes the
  // wire form.
  static constexpr auto fields = std::tuple{required("role", &T::role), required("text", &T::text),
                                            required("note_ids", &T::note_ids), required("task_ids", &T::task_ids)};
};

template <>
struct Record<ask::SnapshotTask> {
  using T = ask::SnapshotTask;
  static constexpr std::string_view name = "SnapshotTask";
  // optional() marks the fields that may be null on the wire; the key is written even then.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),           required("title", &T::title),
      optional("description", &T::description), required("status", &T::status),
      required("priority", &T::priority), optional("due_date", &T::due_date),
      optional("assignee", &T::assignee), optional("project", &T::project),
      optional("next_action", &T::next_action), required("created_at", &T::created_at),
      optional("note_id", &T::note_id),
  };
};

template <>
struct Record<ask::MemoryAgentSnapshot> {
  using T = ask::MemoryAgentSnapshot;
  static constexpr std::string_view name = "MemoryAgentSnapshot";
  static constexpr auto fields = std::tuple{
      required("version", &T::version),
      required("as_of_date", &T::as_of_date),
      required("exact_scope", &T::exact_scope),
      required("conversation", &T::conversation),
      required("open_tasks", &T::open_tasks),
      required("focus_task_ids", &T::focus_task_ids),
      required("recent_captures", &T::recent_captures),
      required("scoped_captures", &T::scoped_captures),
      required("search_results", &T::search_results),
  };
};

}  // namespace orlix::json

namespace orlix::ask {
namespace {

constexpr std::size_t kTurnTextChars = 600;
constexpr std::size_t kTurnNoteIds = 12;
constexpr std::size_t kTurnTaskIds = 30;
constexpr std::size_t kExactScopeTurns = 2;
constexpr std::size_t kMinRecentCaptures = 4;
constexpr std::size_t kMinConversation = 4;
constexpr std::size_t kMinOpenTasks = 20;

// The limit counts the ids kept, not those looked at: {0, 5, -1, 7} with a limit of 2 gives {5,
// 7}.
std::vector<std::int64_t> first_positive(const std::vector<std::int64_t>& ids, std::size_t limit) {
  std::vector<std::int64_t> out;
  for (std::int64_t id : ids) {
    if (out.size() == limit) break;
    if (id > 0) out.push_back(id);
  }
  return out;
}

// Removes one item by the first compaction rule that applies; false when none does.
bool remove_one_item(MemoryAgentSnapshot& s) {
  if (!s.search_results.empty()) {
    s.search_results.pop_back();
  } else if (s.recent_captures.size() > kMinRecentCaptures) {
    s.recent_captures.pop_back();
  } else if (s.conversation.size() > kMinConversation) {
    // The conversation is oldest first, so the front goes; the other lists lose their last entry,
    // which makes their order matter to the code that fills them.
    s.conversation.erase(s.conversation.begin());
  } else if (s.open_tasks.size() > kMinOpenTasks) {
    const std::int64_t id = s.open_tasks.back().id;
    s.open_tasks.pop_back();
    // Keeps focus_task_ids from naming a task that is no longer in the snapshot.
    std::erase(s.focus_task_ids, id);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<SnapshotTurn> snapshot_turn_from_history(const QATurn& turn) {
  if (turn.role != "user" && turn.role != "assistant") return std::nullopt;
  const std::string_view text = text::trim_white_space(turn.text);
  if (text.empty()) return std::nullopt;
  return SnapshotTurn{turn.role, truncate_chars(text, kTurnTextChars), first_positive(turn.note_ids, kTurnNoteIds),
                      first_positive(turn.task_ids, kTurnTaskIds)};
}

std::set<std::int64_t> referenced_task_ids_for_snapshot(const std::vector<QATurn>& history,
                                                        bool refer_to_cited_tasks) {
  std::set<std::int64_t> ids;
  if (!refer_to_cited_tasks || history.empty() || history.back().role != "assistant") return ids;
  for (std::int64_t id : history.back().task_ids) {
    if (id > 0) ids.insert(id);
  }
  return ids;
}

void constrain_memory_snapshot_to_exact_scope(MemoryAgentSnapshot& snapshot) {
  if (!snapshot.exact_scope) return;
  auto& turns = snapshot.conversation;
  // The size test comes first because end() - 2 is valid only with at least two turns.
  if (turns.size() > kExactScopeTurns) turns.erase(turns.begin(), turns.end() - kExactScopeTurns);
  std::erase_if(snapshot.open_tasks, [&](const SnapshotTask& task) {
    return std::find(snapshot.focus_task_ids.begin(), snapshot.focus_task_ids.end(), task.id) ==
           snapshot.focus_task_ids.end();
  });
  snapshot.recent_captures.clear();
  snapshot.search_results.clear();
}

AskResult<std::string> serialize_memory_agent_snapshot(MemoryAgentSnapshot snapshot) {
  constrain_memory_snapshot_to_exact_scope(snapshot);
  for (;;) {
    // Written and measured again after each removal, because an item's share of the text depends
    // on its content and escaping. Each pass drops one item, so the loop ends. Under exact scope
    // only open tasks beyond 20 can still go: with 25 of them, at most 5 passes remove something.
    std::string text = json::to_text(snapshot);
    if (text::count_code_points(text) <= kSnapshotMaxChars) return text;
    if (!remove_one_item(snapshot)) {
      return AskFailure(AskFailureKind::ContextTooLarge, std::string(kSnapshotTooLargeText));
    }
  }
}

}  // namespace orlix::ask
