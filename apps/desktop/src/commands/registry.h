// The command dispatcher: the front end's calls arrive as invocations (a command name, a JSON object of
// camelCase arguments and a one-shot responder) and are handed to the handler that the command's group
// registered. Synchronous commands are answered on the calling thread before dispatch() returns; asynchronous
// ones move into a task of the runtime and answer from there. A command without a handler in this build
// (its subsystem has not landed) is not handled: the caller answers "Command {} not found".
//   CommandRegistry registry;  register_all_commands(registry);
//   Dispatcher dispatcher(registry, app);
//   dispatcher.dispatch_or_answer({"get_settings", json::Value::object(), Responder(print_reply)});
// Every handled invocation gets exactly one answer: a handler's reply, a handler's exception text, or, when its
// task is dropped by a runtime shutting down, "Task error: command cancelled before it answered".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_handle.h"
#include "commands/command_table.h"
#include "commands/outcome.h"
#include "orlix/json/value.h"

namespace orlix::commands {

// What a handler is given: the command's own name (for argument errors), its arguments and the application.
struct CommandCall {
  std::string_view command;
  const json::Value& args;
  app::AppHandle& app;
};

// Handlers are plain functions of their group's file, one per command.
using Handler = Reply (*)(const CommandCall& call);

// The answer as it leaves the core: on success the JSON text of the result, on failure the message text.
struct Response {
  bool ok = false;
  std::string body;
  friend bool operator==(const Response&, const Response&) = default;
};

// Accepts one answer and hands it to its deliver function, on whichever thread answers. Move-only.
class Responder {
 public:
  using Deliver = std::function<void(Response)>;
  explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
  Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
  Responder& operator=(Responder&&) = delete;
  // Answers "Task error: command cancelled before it answered" when nothing answered.
  ~Responder();

  // Delivers `response`; later calls do nothing.
  void respond(Response response);

 private:
  Deliver deliver_;
};

struct Invocation {
  std::string command;
  json::Value args;  // an object; null counts as an empty one
  Responder responder;
};

// The handlers of this build, by position in the command table. Filled once at start-up, then only read.
class CommandRegistry {
 public:
  // Registers the handler of `name`. A name outside the table, a second handler for a name, or one handler
  // for two names is a programming error: it aborts with a message naming the command.
  void add(std::string_view name, Handler handler);

  Handler handler(std::size_t index) const { return handlers_[index]; }
  std::size_t wired_count() const;
  // The names that have a handler, in table order.
  std::vector<std::string_view> wired_names() const;

 private:
  std::array<Handler, kCommandCount> handlers_{};
};

std::string command_not_found_text(std::string_view name);  // "Command {} not found"

class Dispatcher {
 public:
  // `registry` and `app` must outlive the dispatcher and every task it spawns.
  Dispatcher(const CommandRegistry& registry, app::AppHandle& app) : registry_(registry), app_(app) {}

  // True when the command has a handler, which now owns the invocation (moved from `invocation`) and answers
  // it once. False, leaving `invocation` untouched and unanswered, when it has none.
  bool dispatch(Invocation& invocation);

  // dispatch(), answering "Command {} not found" itself when there is no handler.
  void dispatch_or_answer(Invocation invocation);

 private:
  const CommandRegistry& registry_;
  app::AppHandle& app_;
};

}  // namespace orlix::commands
