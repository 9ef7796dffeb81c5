/*
 * Registers command handlers at start-up and turns each incoming invocation into a call that is
 * answered once. Dispatch looks up the entry, moves the invocation into a shared state, runs any
 * arrival step, and then runs the handler either on the calling thread or in a runtime task. The
 * handles to a call share that state: an atomic flag lets the first answer through, and the
 * responder's destructor answers when none came. Registration mistakes abort the process, so they
 * show at start-up and not at a call.
 */
#include "commands/registry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <fmt/format.h>

namespace orlix::commands {
namespace {

// Never returns, so callers may go on as if their check had passed; add_entry relies on this when
// it dereferences the index. The lengths are passed because a string_view need not end in a null
// character.
[[noreturn]] void registration_fault(std::string_view what, std::string_view name) {
  std::fprintf(stderr, "command registry: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data());
  std::abort();
}

const json::Value& empty_object() {
  static const json::Value kEmpty = json::Value::object();
  return kEmpty;
}

Response to_response(Reply reply) {
  if (!reply) return {false, reply.error().message()};
  return {true, std::move(*reply).text};
}

}  // namespace

// deliver_ is null once an answer went out or the responder was moved from, so neither case sends
// a second answer.
Responder::~Responder() {
  if (deliver_) respond({false, std::string(kCancelledBeforeAnswerText)});
}

void Responder::respond(Response response) {
  if (!deliver_) return;
  // Emptied before the call, so a respond() made from inside the deliver function, or the
  // destructor after it, finds nothing left to deliver.
  auto deliver = std::exchange(deliver_, nullptr);
  deliver(std::move(response));
}

struct PendingCall::State {
  // Passes a stop request on from one stop token to the call's own stop source.
  struct StopRelay {
    // A copy of the stop source shares its stop state, so a request made here is seen through the
    // call's token.
    std::stop_source target;
    void operator()() { target.request_stop(); }
  };

  // The view refers into this object's own invocation, so the state must stay where it was built;
  // it is created in a shared_ptr and never moved.
  State(Invocation&& inv, app::AppHandle& app)
      : invocation(std::move(inv)),
        view{invocation.command, invocation.args.is_null() ? empty_object() : invocation.args, app, source.get_token(),
             invocation.window_label} {
    // The call stops when its caller cancels it or when the runtime shuts down, whichever comes first.
    caller_stop.emplace(invocation.stop, StopRelay{source});
    // A stop_callback built on a token that is already stopped runs at once, so a call arriving
    // during shutdown starts out stopped.
    runtime_stop.emplace(app.runtime.stop_token(), StopRelay{source});
  }

  // Order matters. The view is built from the invocation and the source above it. Destruction runs
  // upwards: mark, stop callbacks, view and source go first, and the responder in the invocation
  // sends any cancelled answer last.
  Invocation invocation;
  std::stop_source source;
  CommandCall view;
  std::atomic<bool> answered{false};
  std::optional<std::stop_callback<StopRelay>> caller_stop;
  std::optional<std::stop_callback<StopRelay>> runtime_stop;
  std::shared_ptr<void> mark;  // what the command's arrival step made, of the type its handler takes
};

const CommandCall& PendingCall::call() const { return state_->view; }

void PendingCall::answer(Reply reply) const {
  // With two threads answering at once, exchange gives false to one of them only; that one may use
  // the responder, which has no locking of its own.
  if (state_->answered.exchange(true)) return;
  state_->invocation.responder.respond(to_response(std::move(reply)));
}

// Can be true shortly before the answer is delivered, since the flag is set first.
bool PendingCall::answered() const { return state_->answered.load(); }

// Covers handlers in both lists but names among the tool commands only; a repeated table name is
// caught by add_entry.
void CommandRegistry::check_new(std::string_view name, const void* handler) {
  if (handler == nullptr) registration_fault("null handler", name);
  auto same = [&](const Entry& e) { return static_cast<bool>(e) && e.identity() == handler; };
  for (const Entry& e : entries_) {
    if (same(e)) registration_fault("handler already serves another command", name);
  }
  for (const auto& [other, e] : tool_commands_) {
    if (other == name) registration_fault("registered twice", name);
    if (same(e)) registration_fault("handler already serves another command", name);
  }
}

void CommandRegistry::add(std::string_view name, Handler handler) { add_entry(name, Entry{.handler = handler}); }

void CommandRegistry::add(std::string_view name, AsyncHandler handler) {
  add_entry(name, Entry{.async_handler = handler});
}

void CommandRegistry::add_marked(std::string_view name, MarkedCall marked, bool has_arrival_step) {
  // The flag is needed because the wrapper in `marked.arrive` is never empty, even around a null
  // step.
  if (!has_arrival_step) registration_fault("null arrival step", name);
  add_entry(name, Entry{.marked = std::make_shared<const MarkedCall>(std::move(marked))});
}

// For a marked command this is the typed handler's address; the wrappers around it are new for
// each registration and would never compare equal.
const void* CommandRegistry::Entry::identity() const {
  if (handler != nullptr) return reinterpret_cast<const void*>(handler);
  if (async_handler != nullptr) return reinterpret_cast<const void*>(async_handler);
  return marked ? marked->handler : nullptr;
}

void CommandRegistry::add_entry(std::string_view name, Entry entry) {
  const auto index = find_command(name);
  if (!index) registration_fault("not in the command table", name);
  if (entries_[*index]) registration_fault("registered twice", name);
  check_new(name, entry.identity());
  // The table decides the mode, replacing the default the entry came with.
  entry.mode = command_table()[*index].mode;
  entries_[*index] = entry;
}

void CommandRegistry::add_tool_command(std::string name, CommandMode mode, AsyncHandler handler) {
  if (find_command(name)) registration_fault("a front-end command is not a tool command", name);
  check_new(name, reinterpret_cast<const void*>(handler));
  tool_commands_.emplace_back(std::move(name), Entry{.mode = mode, .async_handler = handler});
}

CommandRegistry::Entry CommandRegistry::find(std::string_view name) const {
  // A table name without a handler returns its empty slot here and never reaches the tool
  // commands.
  if (const auto index = find_command(name)) return entries_[*index];
  for (const auto& [tool, entry] : tool_commands_) {
    if (tool == name) return entry;
  }
  return {};
}

std::size_t CommandRegistry::wired_count() const {
  std::size_t count = 0;
  for (const Entry& e : entries_) count += static_cast<bool>(e);
  return count;
}

std::vector<std::string_view> CommandRegistry::wired_names() const {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    if (entries_[i]) names.push_back(command_table()[i].name);
  }
  return names;
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {

// Runs the handler on this thread, handing a marked one the call's `mark`. A handler bug (an exception) still
// answers the call once.
void run_entry(const CommandRegistry::Entry& entry, const PendingCall& call, void* mark) {
  if (call.stop_token().stop_requested()) return;  // the last handle going answers "cancelled"
  try {
    if (entry.handler != nullptr) {
      call.answer(entry.handler(call.call()));
    } else if (entry.marked) {
      entry.marked->run(call, mark);
    } else {
      entry.async_handler(call);
    }
  } catch (const std::exception& e) {
    // Has no effect if the handler had already answered before it threw.
    call.answer(CommandError(e.what()));
  }
}

}  // namespace

bool Dispatcher::dispatch(Invocation& invocation) {
  // Looked up before the invocation is moved, so that an unknown command leaves it whole for
  // dispatch_or_answer to answer.
  const CommandRegistry::Entry entry = registry_.find(invocation.command);
  if (!entry) return false;
  auto state = std::make_shared<PendingCall::State>(std::move(invocation), app_);
  if (entry.marked) state->mark = entry.marked->arrive(app_);
  void* const mark = state->mark.get();  // lives as long as the call
  PendingCall call(std::move(state));
  if (entry.mode == CommandMode::Synchronous) {
    run_entry(entry, call, mark);
    return true;
  }
  // The entry is copied and the handle moved into the task, which keeps `mark` valid there. A task
  // discarded unrun releases the handle, and the caller hears the cancelled text.
  app_.runtime.spawn([entry, call = std::move(call), mark] { run_entry(entry, call, mark); });
  return true;
}

void Dispatcher::dispatch_or_answer(Invocation invocation) {
  if (dispatch(invocation)) return;
  invocation.responder.respond({false, command_not_found_text(invocation.command)});
}

}  // namespace orlix::commands
