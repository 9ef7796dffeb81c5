/*
 * Answers a question from the user's notes and tasks through the cloud memory agent, or locally
 * when there is nothing to send or sending is turned off. build_memory_agent_snapshot reads tasks,
 * projects and recent notes and joins them with the notes already retrieved; answer_from_memory
 * then narrows the result to the turn's scope. An empty period, an empty snapshot or the privacy
 * setting ends the turn there. Otherwise the snapshot is serialised, the account is checked once
 * more and the request goes out; the sources in the reply set the confidence.
 */
#include "ask/memory_answer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_ask_result.h"
#include "ask/ask_account_guard.h"
#include "ask/empty_window_answer.h"
#include "ask/followup_question.h"
#include "ask/match_text.h"
#include "ask/memory_capture.h"
#include "ask/qa_log.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::ask {
namespace {

constexpr auto kRecentWindow = std::chrono::seconds(2592000);  // 30 days
constexpr std::size_t kTaskTitleChars = 180;
constexpr std::size_t kTaskDescriptionChars = 180;
constexpr std::size_t kTaskAssigneeChars = 100;
constexpr std::size_t kTaskProjectChars = 120;
constexpr std::size_t kTaskNextActionChars = 120;

std::string not_found_text(bool is_french) {
  return is_french ? "Je n'ai pas trouvé ça dans tes notes." : "I couldn't find that in your notes.";
}

std::string cloud_off_text(bool is_french) {
  return is_french ? "Le traitement en ligne est désactivé dans les réglages de confidentialité."
                   : "Cloud processing is turned off in the privacy settings.";
}

bool is_explicit(const std::optional<ResolvedTemporalScope>& scope) {
  return scope && scope->origin == ScopeOrigin::Explicit;
}

struct SnapshotFlags {
  bool refer_to_cited_tasks = false;
  bool scoped_captures = false;
  bool exact_scope = false;
};

// Decides where retrieved notes go and how much else the agent sees. A skill other than Search is
// bound to its scoped captures. So is an explicit period, unless the turn is about tasks: then the
// notes go to search_results and the open tasks stay. Otherwise a follow-up to an answer that
// cited tasks is narrowed to them: if that answer cited 4 and 9, exact_scope later leaves at most
// these two tasks and the last two turns.
SnapshotFlags snapshot_flags(const AskTurn& turn) {
  SnapshotFlags flags;
  const bool followup = !turn.history.empty() && question_is_followup(turn.question, turn.now);
  const QATurn* last = turn.history.empty() ? nullptr : &turn.history.back();
  flags.refer_to_cited_tasks = followup && !is_explicit(turn.scope) && last != nullptr &&
                               last->role == "assistant" && !last->task_ids.empty();
  if (turn.skill.kind != MemorySkill::Kind::Search) {
    flags.scoped_captures = true;
    flags.exact_scope = true;
  } else if (is_explicit(turn.scope)) {
    flags.scoped_captures = !turn.task_focused;
    flags.exact_scope = !turn.task_focused;
  } else {
    flags.exact_scope = flags.refer_to_cited_tasks;
  }
  return flags;
}

int priority_rank(tasks::TaskPriority p) {
  switch (p) {
    case tasks::TaskPriority::High: return 0;
    case tasks::TaskPriority::Medium: return 1;
    case tasks::TaskPriority::Low: return 2;
  }
  // Reached only by a value outside the enumerators, which then sorts after Low.
  return 3;
}

// Overdue first, then dated before undated, earlier due date, higher priority, in progress, newer.
void sort_open_tasks(std::vector<tasks::task::Model>& open, time::Date today) {
  // false sorts before true, hence the negations. With today at 2024-03-10, a task due on the 8th
  // starts with (false, false), one due on the 12th with (true, false) and an undated one with
  // (true, true), so they sort in that order. A task due today is not overdue. Undated tasks share
  // the default date, which leaves their order to priority.
  const auto key = [today](const tasks::task::Model& t) {
    const bool overdue = t.due_date && *t.due_date < today;
    return std::tuple(!overdue, !t.due_date.has_value(), t.due_date.value_or(time::Date{}), priority_rank(t.priority),
                      t.status != tasks::TaskStatus::InProgress);
  };
  std::stable_sort(open.begin(), open.end(), [&](const auto& a, const auto& b) {
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka != kb) return ka < kb;
    return a.created_at > b.created_at;
  });
}

// Absent and blank text both become nullopt, so a field of only spaces is null in the JSON.
std::optional<std::string> bounded(const std::optional<std::string>& text, std::size_t max_chars) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return truncate_chars(trimmed, max_chars);
}

// Copies a task into its wire shape, trimming and cutting the free text so that one long task
// cannot fill the snapshot. A project id that `projects` does not hold leaves the project out.
SnapshotTask snapshot_task(const tasks::task::Model& task, const std::map<std::int64_t, std::string>& projects) {
  SnapshotTask out;
  out.id = task.id;
  out.title = truncate_chars(text::trim_white_space(task.title), kTaskTitleChars);
  out.description = bounded(task.description, kTaskDescriptionChars);
  out.status = std::string(db::enum_text(task.status));
  out.priority = std::string(db::enum_text(task.priority));
  if (task.due_date) out.due_date = time::format_date(*task.due_date);
  out.assignee = bounded(task.assignee, kTaskAssigneeChars);
  if (task.project_id) {
    if (const auto found = projects.find(*task.project_id); found != projects.end()) {
      out.project = bounded(found->second, kTaskProjectChars);
    }
  }
  out.next_action = bounded(task.next_action, kTaskNextActionChars);
  out.created_at = time::format_timestamp(task.created_at, time::UtcDesignator::PlusZero);
  if (task.note_id && *task.note_id >= 1) out.note_id = *task.note_id;
  return out;
}

db::SearchDocumentRow document_row(const db::NoteSearchDocument& document) {
  return {.id = document.id,
          .title = document.title,
          .summary = document.summary,
          .transcription_text = document.transcription_text,
          .embedding = std::nullopt,
          .note_type = std::string(db::enum_text(document.note_type)),
          .metadata = document.metadata,
          .created_at = document.created_at};
}

// A failed read of the snapshot's `what`: "Ask task retrieval failed: " and the like, then the error's text.
std::string_view profile_text(AskProfile profile) { return profile == AskProfile::Quality ? "quality" : "fast"; }

}  // namespace

// Collects the snapshot without applying the exact scope, which the caller does. Any failed read
// ends the build with a Store failure that names the step. The connection handle is local, so it
// is not held during the cloud call.
AskResult<MemoryAgentSnapshot> build_memory_agent_snapshot(const AskAccount& account, const AskTurn& turn,
                                                           const NoteRetrieval& retrieval) {
  const SnapshotFlags flags = snapshot_flags(turn);
  const time::Date today = time::local_date(turn.now);
  auto conn = account.db.acquire();
  if (!conn) return AskFailure(AskFailureKind::Store, "Ask task retrieval failed: ", conn.error());

  auto open = tasks::TaskRepository().list_open(**conn, account.user_id, account.owner_key, kOpenTasksRead);
  if (!open) return AskFailure(AskFailureKind::Store, "Ask task retrieval failed: ", open.error());
  sort_open_tasks(*open, today);
  const std::set<std::int64_t> referenced = referenced_task_ids_for_snapshot(
      std::vector<QATurn>(turn.history.begin(), turn.history.end()), flags.refer_to_cited_tasks);
  // Cited tasks move to the front before the cut, so the limit drops them last, and so does
  // compaction, which pops from the back. Stability keeps the sorted order within both groups: 1,
  // 2, 3, 4 with 3 cited becomes 3, 1, 2, 4.
  if (!referenced.empty()) {
    std::stable_partition(open->begin(), open->end(), [&](const auto& t) { return referenced.contains(t.id); });
  }
  if (open->size() > kSnapshotOpenTasks) open->resize(kSnapshotOpenTasks);

  std::map<std::int64_t, std::string> project_names;
  // Checked after the cut, so projects are read only when a task that stays needs a name.
  if (std::any_of(open->begin(), open->end(), [](const auto& t) { return t.project_id && *t.project_id > 0; })) {
    auto projects = db::ProjectRepository().list(**conn, account.user_id, account.owner_key);
    if (!projects) return AskFailure(AskFailureKind::Store, "Ask project retrieval failed: ", projects.error());
    for (const auto& project : *projects) project_names.emplace(project.id, project.name);
  }

  MemoryAgentSnapshot snapshot;
  snapshot.as_of_date = time::format_date(today);
  snapshot.exact_scope = flags.exact_scope;
  for (const auto& task : *open) {
    snapshot.open_tasks.push_back(snapshot_task(task, project_names));
    // Filled from the kept tasks, not from `referenced`, so a cited task that is no longer open is
    // not named.
    if (referenced.contains(task.id)) snapshot.focus_task_ids.push_back(task.id);
  }

  const db::SearchDocumentFilter recent_filter{.limit = kRecentCaptures, .created_since = turn.now - kRecentWindow};
  auto recent = db::NoteRepository().list_search_documents_filtered(**conn, account.owner_key, recent_filter);
  if (!recent) return AskFailure(AskFailureKind::Store, "Ask recent-memory retrieval failed: ", recent.error());
  for (const auto& document : *recent) snapshot.recent_captures.push_back(memory_capture(document_row(document), {}));

  // A reference, so the loop below fills whichever list the flags chose; the other one stays
  // empty.
  auto& captures = flags.scoped_captures ? snapshot.scoped_captures : snapshot.search_results;
  const std::size_t max_captures = flags.scoped_captures ? kScopedCaptures : kSearchResults;
  for (const auto& note : retrieval.notes) {
    if (captures.size() == max_captures) break;
    captures.push_back(memory_capture(document_row(note), turn.rewritten_question));
  }

  // Walks back from the newest turn so that the limit keeps the latest ones, and turns that give
  // no item do not use it up. The reversal then restores the oldest-first order that compaction
  // relies on.
  for (auto it = turn.history.rbegin(); it != turn.history.rend(); ++it) {
    if (snapshot.conversation.size() == kConversationTurns) break;
    if (auto item = snapshot_turn_from_history(*it)) snapshot.conversation.push_back(std::move(*item));
  }
  std::reverse(snapshot.conversation.begin(), snapshot.conversation.end());
  return snapshot;
}

AskResult<AskResponse> answer_from_memory(const AskAccount& account, const AskTurn& turn,
                                          const NoteRetrieval& retrieval) {
  auto built = build_memory_agent_snapshot(account, turn, retrieval);
  if (!built) return built.error();
  MemoryAgentSnapshot& snapshot = *built;
  // Done before the emptiness tests, so that items the scope excludes do not count as content.
  // Serialising applies it again, which changes nothing.
  constrain_memory_snapshot_to_exact_scope(snapshot);

  // A task-focused search puts its notes in search_results, so an empty scoped_captures would not
  // mean that the period is empty.
  if (!turn.task_focused) {
    if (auto empty = empty_window_answer(turn.scope, snapshot.scoped_captures.size(), turn.is_french)) {
      return AskResponse{.answer = std::string(*empty), .source = MemorySource{}, .confidence = 1.0F};
    }
  }
  // The conversation alone does not count as something to answer from.
  if (snapshot.open_tasks.empty() && snapshot.recent_captures.empty() && snapshot.scoped_captures.empty() &&
      snapshot.search_results.empty()) {
    return AskResponse{.answer = not_found_text(turn.is_french), .source = MemorySource{}, .confidence = 0.0F};
  }
  // Comes before serialising and sending, so this function sends no note or task while the setting
  // is off.
  if (!account.state.agent().config_copy().privacy.allows_cloud_calls()) {
    log::info(kQaTarget, "Ask answered locally: cloud processing is turned off in the privacy settings");
    return AskResponse{.answer = cloud_off_text(turn.is_french), .source = MemorySource{}, .confidence = 0.0F};
  }

  // Counted before the snapshot is moved away; compaction may still remove items, so the log can
  // show more than was sent.
  const std::size_t task_count = snapshot.open_tasks.size();
  const std::size_t recent_count = snapshot.recent_captures.size();
  const std::size_t scoped_count = snapshot.scoped_captures.size();
  const std::size_t search_count = snapshot.search_results.size();
  auto context = serialize_memory_agent_snapshot(std::move(snapshot));
  if (!context) return context.error();
  log::info(kQaTarget,
            "Ask retrieval completed question_chars={} retrieved_note_count={} task_count={} recent_count={} "
            "scoped_count={} search_count={} context_chars={} history_turns={} rewritten={} memory_skill={} "
            "ask_profile={} has_cloud_auth={}",
            text::count_code_points(turn.rewritten_question), retrieval.notes.size(), task_count, recent_count,
            scoped_count, search_count, text::count_code_points(*context), turn.history.size(),
            turn.rewritten_question != turn.question, turn.skill.label(), profile_text(turn.profile), true);

  // The account can change during the reads above, so the check stands directly before the request
  // that carries its notes.
  if (auto changed = ensure_ask_account_unchanged(account.state, account.owner_key, account.session_generation)) {
    return std::move(*changed);
  }
  // Built after the log line, which still measures the context that is moved into the request
  // here.
  const cloud::CloudAskRequest request{.question = std::string(turn.rewritten_question),
                                       .notes_context = std::move(*context),
                                       .profile = std::string(profile_text(turn.profile)),
                                       .response_format = "memory_agent",
                                       .briefing_days = std::nullopt};
  auto answer = account.cloud.send_ask_request(request, *account.state.auth_store(), account.owner_key,
                                               account.session_generation, account.access_token, std::nullopt,
                                               account.stop);
  if (!answer) {
    // The client's own account check speaks for the whole question, as Ask's guard does.
    if (answer.error().kind() == cloud::CloudError::Kind::AccountChanged) {
      return AskFailure(AskFailureKind::AccountChanged, std::string(kAskAccountChangedText));
    }
    return AskFailure(AskFailureKind::Service, "Cloud memory agent failed: ", answer.error());
  }
  MemorySource source;
  // A reply without sources leaves both lists empty and so gets the uncited confidence.
  if (answer->memory_sources) {
    source.note_ids = answer->memory_sources->note_ids;
    source.task_ids = answer->memory_sources->task_ids;
  }
  // Worked out before `source` is moved into the response.
  const bool cited = !source.note_ids.empty() || !source.task_ids.empty();
  return AskResponse{.answer = std::move(answer->answer),
                     .source = std::move(source),
                     .confidence = cited ? kCitedAnswerConfidence : kUncitedAnswerConfidence};
}

}  // namespace orlix::ask
