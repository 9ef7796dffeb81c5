// The command dispatcher: the front end's calls arrive as invocations (a command name, a JSON object of
// camelCase arguments, a one-shot responder and an optional stop token) and are handed to the handler that the
// command's group registered. A handler comes in one of two forms:
//   Reply get_settings(const CommandCall& call);        // answers by returning; for quick work only
//   void check_permissions(PendingCall call);           // answers later, from any thread
// The second form hands slow work (network, model runs, system prompts, file ciphering) to the blocking pool
// or the network I/O thread and answers from there, so no worker of the task pool waits on it. Synchronous
// commands are run on the calling thread before dispatch() returns; asynchronous ones start in a task of the
// runtime. A command without a handler in this build is not handled: the caller answers "Command {} not found".
//   Dispatcher dispatcher(registry, app);
//   dispatcher.dispatch_or_answer({"get_settings", json::Value::object(), Responder(print_reply)});
// Every handled invocation gets exactly one answer: a handler's reply, a handler's exception text, or, when the
// call is dropped unanswered (its task discarded by a runtime shutting down, its last PendingCall released, or
// cancelled before its handler ran), "Task error: command cancelled before it answered".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_handle.h"
#include "commands/command_table.h"
#include "commands/reply.h"
#include "orlix/json/value.h"

namespace orlix::commands {

inline constexpr std::string_view kCancelledBeforeAnswerText = "Task error: command cancelled before it answered";

// The label of the application's main window; commands that change the sign-in session accept only it.
inline constexpr std::string_view kMainWindowLabel = "main";

// What a handler is given: the command's own name (for argument errors), its arguments, the application,
// the call's stop token (requested when the caller cancels the call or the runtime shuts down) and the label
// of the window whose page made the call (empty when no window did).
struct CommandCall {
  std::string_view command;
  const json::Value& args;
  app::AppHandle& app;
  std::stop_token stop;
  std::string_view window_label;
};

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

  // Delivers `response`; later calls do nothing. Not for concurrent use (PendingCall serialises its callers).
  void respond(Response response);

 private:
  Deliver deliver_;
};

struct Invocation {
  std::string command;
  json::Value args;  // an object; null counts as an empty one
  Responder responder;
  std::stop_token stop{};  // the caller's way to cancel the call; none by default
  // The window whose page made the call: the bridge gives the web view's label, orlix-cli "main" unless a
  // session line names another. Empty (no window) fails every main-window guard.
  std::string window_label{};
};

// A call that a handler answers when its work is done. A cheap, copyable handle: copies share one answer,
// the first answer() wins, and when the last copy goes unanswered the caller hears
// "Task error: command cancelled before it answered". Safe to use from any thread.
class PendingCall {
 public:
  const CommandCall& call() const;
  app::AppHandle& app() const { return call().app; }
  std::stop_token stop_token() const { return call().stop; }
  // Delivers the reply unless the call was answered already.
  void answer(Reply reply) const;
  bool answered() const;

 private:
  friend class Dispatcher;
  struct State;
  explicit PendingCall(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Handlers are plain functions of their group's file, one per command.
using Handler = Reply (*)(const CommandCall& call);
using AsyncHandler = void (*)(PendingCall call);
// A step run on the dispatching thread as a call arrives, before its handler's task is spawned, so that it
// sees the calls in the order they came in. What it makes (its mark, a movable value) stays with the call
// until its last handle goes; the command's handler is handed that mark, of that type.
template <class Mark>
using ArrivalStep = Mark (*)(app::AppHandle& app);
template <class Mark>
using MarkedHandler = void (*)(PendingCall call, Mark& mark);

// The handlers of this build, by position in the command table, and the runner's own diagnostic commands
// outside it. Filled once at start-up, then only read.
class CommandRegistry {
 public:
  // Registers the handler of `name`. A name outside the table, a second handler for a name, or one handler
  // for two names is a programming error: it aborts with a message naming the command.
  void add(std::string_view name, Handler handler);
  void add(std::string_view name, AsyncHandler handler);
  // An asynchronous handler whose call first runs `on_arrival` (see ArrivalStep); the handler is handed the
  // mark that step made for its call.
  template <class Mark>
  void add(std::string_view name, MarkedHandler<Mark> handler, ArrivalStep<Mark> on_arrival);
  // A command the front end's table does not have (a diagnostic of a tool); never reachable from the page,
  // whose bridge has no such registration.
  void add_tool_command(std::string name, CommandMode mode, AsyncHandler handler);

  std::size_t wired_count() const;
  // The names of the table that have a handler, in table order.
  std::vector<std::string_view> wired_names() const;

  // A handler with an arrival step, its mark's type erased: `arrive` makes the mark, `run` hands it back to
  // the handler as the type `arrive` made. Both come from one typed add(), so they always agree.
  struct MarkedCall {
    std::function<std::shared_ptr<void>(app::AppHandle&)> arrive;
    std::function<void(PendingCall, void*)> run;
    const void* handler = nullptr;  // the typed handler's address, which no other command may share
  };
  struct Entry {
    CommandMode mode = CommandMode::Asynchronous;
    Handler handler = nullptr;
    AsyncHandler async_handler = nullptr;
    std::shared_ptr<const MarkedCall> marked;
    explicit operator bool() const { return handler != nullptr || async_handler != nullptr || marked != nullptr; }
    // The address of whichever handler it has.
    const void* identity() const;
  };
  // The registered entry of `name`; an empty entry when it has none.
  Entry find(std::string_view name) const;

 private:
  // Files a front-end command's handler at its place in the table, taking the table's mode.
  void add_entry(std::string_view name, Entry entry);
  void add_marked(std::string_view name, MarkedCall marked, bool has_arrival_step);
  void check_new(std::string_view name, const void* handler);

  std::array<Entry, kCommandCount> entries_{};
  std::vector<std::pair<std::string, Entry>> tool_commands_;
};

template <class Mark>
void CommandRegistry::add(std::string_view name, MarkedHandler<Mark> handler, ArrivalStep<Mark> on_arrival) {
  add_marked(name,
             MarkedCall{.arrive = [on_arrival](app::AppHandle& app) -> std::shared_ptr<void> {
                          return std::make_shared<Mark>(on_arrival(app));
                        },
                        .run = [handler](PendingCall call, void* mark) {
                          handler(std::move(call), *static_cast<Mark*>(mark));
                        },
                        .handler = reinterpret_cast<const void*>(handler)},
             on_arrival != nullptr);
}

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
