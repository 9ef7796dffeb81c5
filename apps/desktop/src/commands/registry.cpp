#include "commands/registry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <fmt/format.h>

namespace orlix::commands {
namespace {

[[noreturn]] void registration_fault(std::string_view what, std::string_view name) {
  std::fprintf(stderr, "command registry: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data());
  std::abort();
}

Response run_handler(Handler handler, const CommandCall& call) {
  try {
    Reply reply = handler(call);
    if (!reply) return {false, reply.error().message()};
    return {true, std::move(*reply).text};
  } catch (const std::exception& e) {
    // A handler bug must still answer the call once.
    return {false, e.what()};
  }
}

const json::Value& empty_object() {
  static const json::Value kEmpty = json::Value::object();
  return kEmpty;
}

}  // namespace

Responder::~Responder() {
  if (deliver_) respond({false, "Task error: command cancelled before it answered"});
}

void Responder::respond(Response response) {
  if (!deliver_) return;
  auto deliver = std::exchange(deliver_, nullptr);
  deliver(std::move(response));
}

void CommandRegistry::add(std::string_view name, Handler handler) {
  const auto index = find_command(name);
  if (!index) registration_fault("not in the command table", name);
  if (handler == nullptr) registration_fault("null handler", name);
  if (handlers_[*index] != nullptr) registration_fault("registered twice", name);
  for (Handler h : handlers_) {
    if (h == handler) registration_fault("handler already serves another command", name);
  }
  handlers_[*index] = handler;
}

std::size_t CommandRegistry::wired_count() const {
  std::size_t count = 0;
  for (Handler h : handlers_) count += h != nullptr;
  return count;
}

std::vector<std::string_view> CommandRegistry::wired_names() const {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    if (handlers_[i] != nullptr) names.push_back(command_table()[i].name);
  }
  return names;
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

bool Dispatcher::dispatch(Invocation& invocation) {
  const auto index = find_command(invocation.command);
  if (!index) return false;
  const Handler handler = registry_.handler(*index);
  if (handler == nullptr) return false;

  if (command_table()[*index].mode == CommandMode::Synchronous) {
    const json::Value& args = invocation.args.is_null() ? empty_object() : invocation.args;
    invocation.responder.respond(run_handler(handler, CommandCall{invocation.command, args, app_}));
    return true;
  }
  // The whole invocation moves into the task; its arguments are decoded there.
  auto owned = std::make_shared<Invocation>(std::move(invocation));
  app_.runtime.spawn([owned, handler, &app = app_] {
    const json::Value& args = owned->args.is_null() ? empty_object() : owned->args;
    owned->responder.respond(run_handler(handler, CommandCall{owned->command, args, app}));
  });
  return true;
}

void Dispatcher::dispatch_or_answer(Invocation invocation) {
  if (dispatch(invocation)) return;
  invocation.responder.respond({false, command_not_found_text(invocation.command)});
}

}  // namespace orlix::commands
