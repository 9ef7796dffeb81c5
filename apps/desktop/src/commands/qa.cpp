// The Ask command: the question, the conversation history the front end sends back with every turn, and the
// answer profile, checked here before the pipeline (ask/ask_pipeline.h) answers on the blocking pool.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "ask/ask_pipeline.h"
#include "ask/ask_records.h"
#include "ask/qa_turn_json.h"
#include "orlix/core/words.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

constexpr std::size_t kMaxHistoryTurns = 12;
constexpr std::size_t kMaxTurnTextChars = 4000;
constexpr std::size_t kMaxTurnNoteIds = 24;
constexpr std::size_t kMaxTurnTaskIds = 30;

bool ids_valid(const std::vector<std::int64_t>& ids, std::size_t max_count) {
  if (ids.size() > max_count) return false;
  for (const std::int64_t id : ids) {
    if (id < 1) return false;
  }
  return true;
}

// Why `turn` is refused, or none.
std::optional<std::string_view> turn_problem(const ask::QATurn& turn) {
  if (turn.role != "user" && turn.role != "assistant") return "Ask history contains an invalid role";
  if (text::count_code_points(turn.text) > kMaxTurnTextChars) return "Ask history turn text is too long";
  if (!ids_valid(turn.note_ids, kMaxTurnNoteIds) || !ids_valid(turn.task_ids, kMaxTurnTaskIds)) {
    return "Ask history contains invalid source ids";
  }
  return std::nullopt;
}

// The history, each turn checked as it is read: a 13th turn is refused before its contents are looked at, and
// the first refused turn ends the reading. Absent or null: none.
Outcome<std::optional<std::vector<ask::QATurn>>> read_history(const CommandCall& call) {
  constexpr std::string_view kKey = "history";
  const json::Value* value = find_arg(call, kKey);
  if (value == nullptr || value->is_null()) return std::optional<std::vector<ask::QATurn>>();
  if (!value->is_array()) {
    auto refused = detail::decode_arg<std::vector<ask::QATurn>>(call, kKey, *value);
    if (!refused) return refused.error();
    return std::optional<std::vector<ask::QATurn>>(std::move(*refused));
  }
  std::vector<ask::QATurn> turns;
  for (const json::Value& item : *value) {
    if (turns.size() == kMaxHistoryTurns) return invalid_args(kKey, call.command, "Ask history has too many turns");
    auto turn = detail::decode_arg<ask::QATurn>(call, kKey, item);
    if (!turn) return turn.error();
    if (auto problem = turn_problem(*turn)) return invalid_args(kKey, call.command, *problem);
    turns.push_back(std::move(*turn));
  }
  return std::optional<std::vector<ask::QATurn>>(std::move(turns));
}

void ask_question(PendingCall call) {
  auto question = require_string(call.call(), "question");
  if (!question) return call.answer(question.error());
  auto history = read_history(call.call());
  if (!history) return call.answer(history.error());
  auto profile = optional_arg<ask::AskProfile>(call.call(), "profile");
  if (!profile) return call.answer(profile.error());

  // Retrieval, the models and the backend block this task of the blocking pool, and only this one.
  call.app().runtime.run_blocking(
      [call, question = std::move(*question), history = std::move(*history), profile = *profile] {
        app::AppHandle& app = call.app();
        auto answer = ask::ask_question(
            {.state = *app.state, .models = ask::carried_ranking_models(app), .stop = call.stop_token()},
            question, history, profile);
        if (!answer) return call.answer(room_error(answer.error()));
        call.answer(records::JsonText{json::to_text(*answer)});
      });
}

}  // namespace

void register_qa_commands(CommandRegistry& registry) {
  // ask_question {question, history?, profile?} -> AskResponse; the history's turns are checked first.
  registry.add("ask_question", ask_question);
}

}  // namespace orlix::commands
