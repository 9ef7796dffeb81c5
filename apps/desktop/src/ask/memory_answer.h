// The last stage of an Ask question: the memory snapshot (open tasks, recent captures, the notes retrieval kept,
// the conversation) and the answer drawn from it: a fixed text when an explicitly named period holds no note or
// when the snapshot holds nothing, otherwise the backend's memory agent.
//   auto response = answer_from_memory(account, turn, retrieval);   // then finish_ask_answer
// Blocks on the database and on the backend: call it from a task that may block. Nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_client.h"
#include "ask/ask_failure.h"
#include "ask/ask_records.h"
#include "ask/memory_agent_snapshot.h"
#include "ask/memory_skill.h"
#include "ask/note_retrieval.h"
#include "ask/qa_turn.h"
#include "ask/resolved_scope.h"
#include "orlix/core/timestamp.h"

namespace orlix::app {
class AppState;
}
namespace orlix::db {
class ConnectionPool;
}

namespace orlix::ask {

inline constexpr std::uint64_t kOpenTasksRead = 120;
inline constexpr std::size_t kSnapshotOpenTasks = 30;
inline constexpr std::uint64_t kRecentCaptures = 8;
inline constexpr std::size_t kScopedCaptures = 12;
inline constexpr std::size_t kSearchResults = 6;
inline constexpr std::size_t kConversationTurns = 6;
inline constexpr float kCitedAnswerConfidence = 0.88F;
inline constexpr float kUncitedAnswerConfidence = 0.35F;

// The account and services one question captured at its start; the guard compares the account again before the
// backend call.
struct AskAccount {
  const app::AppState& state;
  db::ConnectionPool& db;
  std::int64_t user_id = 0;
  std::string owner_key;
  std::uint64_t session_generation = 0;
  const cloud::CloudClient& cloud;
  std::string access_token;
  std::stop_token stop;
};

// What the earlier stages decided about the turn.
struct AskTurn {
  std::string_view question;  // as received
  std::string_view rewritten_question;
  std::span<const QATurn> history;  // oldest first
  std::optional<ResolvedTemporalScope> scope;
  MemorySkill skill;
  bool task_focused = false;
  bool is_french = false;
  AskProfile profile = AskProfile::Fast;
  time::Timestamp now;  // the instant the question started, for "today" and the 30 recent days
};

// The snapshot the memory agent would receive for the turn, before the exact-scope constraint and compaction. Fails
// (Store) with "Ask task retrieval failed: {}", "Ask project retrieval failed: {}" or "Ask recent-memory retrieval
// failed: {}".
AskResult<MemoryAgentSnapshot> build_memory_agent_snapshot(const AskAccount& account, const AskTurn& turn,
                                                           const NoteRetrieval& retrieval);

// The prepared answer (the caller still runs finish_ask_answer): the empty-period text (confidence 1), the
// not-found text (confidence 0), or the memory agent's answer with its cited notes and tasks (0.88 when it cites
// any, else 0.35). A failed backend call is Service, "Cloud memory agent failed: {}"; an account change,
// AccountChanged with the ASK_ACCOUNT_CHANGED text.
AskResult<AskResponse> answer_from_memory(const AskAccount& account, const AskTurn& turn,
                                          const NoteRetrieval& retrieval);

}  // namespace orlix::ask
