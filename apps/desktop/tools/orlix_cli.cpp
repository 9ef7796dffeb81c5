// orlix-cli: the application core without a window, driven from a shell, a test or a benchmark through the
// real command dispatcher.
//   orlix-cli [--workers N] invoke <command> ['<json args>']
//        one command; the JSON reply on stdout and exit 0, or the error text on stderr and exit 1; events on
//        stderr, one JSON line each
//   orlix-cli [--workers N] session
//        reads requests from stdin, one JSON object per line, and prints one line per answer, events
//        interleaved as {"event":...,"payload":...}:
//          {"cmd":"...","args":{...}}          waits for the answer: {"ok":...} or {"err":"..."}
//          {"cmd":...,"window":"overlay"}      calls as that window would (every call is "main"'s otherwise)
//          {"id":X,"cmd":"...","args":{...}}   does not wait; the answer comes later as {"id":X,"ok":...}
//          {"cancel":X}                        asks the call X to stop
//          {"sleep_ms":N}                      pauses reading
//        At the end of the input every call still running is waited for.
//   orlix-cli commands
//        the commands that have a handler in this build, one per line
// --workers sets the threads of the task pool (default: one per core, at least 2). Besides the front end's
// commands the runner has one diagnostic: cli_wait {ms} answers {"waited":ms} after that time without holding
// a worker, or "Command cancelled" when its call is cancelled first.
// invoke and session first run the window-less start-up (storage layout, folders, database and migrations)
// under HOME and XDG_DATA_HOME like the application; with a display ($DISPLAY) they then register the user's
// saved hotkeys, whose presses arrive as events. Log lines go to the application's log file and, from
// ERROR up unless SPDLOG_LEVEL says otherwise, to stderr. Exit status 2 is a usage error.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "app/logging.h"
#include "app/model_host.h"
#include "audio_service/service_factory.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/registry.h"
#include "keyboard/shortcut_settings_sync.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "platform/headless_message_dialogs.h"
#include "platform/headless_window_shell.h"
#include "platform/linux/linux_services.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/stt/whisper/whisper_worker_runtime.h"
#include "root/core.h"
#include "session_request_id.h"

namespace {

using namespace orlix;

constexpr const char* kUsage =
    "usage: orlix-cli [--workers N] invoke <command> ['<json args>']\n"
    "       orlix-cli [--workers N] session\n"
    "       orlix-cli commands\n";

// Writes whole lines to one stream; events and answers arrive from runtime threads.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* stream) : stream_(stream) {}
  void write(const std::string& line) {
    std::lock_guard lock(mu_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
  }

 private:
  std::mutex mu_;
  std::FILE* stream_;
};

class LineEventSink : public platform::EventSink {
 public:
  explicit LineEventSink(LineWriter& out) : out_(out) {}
  Status emit_json(std::string_view event, std::string_view payload_json) override {
    std::string line = "{\"event\":";
    json::write_string(line, event);
    line += ",\"payload\":";
    line += payload_json;
    line += '}';
    out_.write(line);
    return ok();
  }

 private:
  LineWriter& out_;
};

// The diagnostic wait: a timer of the runtime answers, so no worker is held while it waits.
void cli_wait(commands::PendingCall call) {
  auto ms = commands::require_arg<std::uint64_t>(call.call(), "ms");
  if (!ms) return call.answer(ms.error());
  using Cancel = std::stop_callback<std::function<void()>>;
  auto cancel = std::make_shared<Cancel>(call.stop_token(), std::function<void()>([call] {
                                           call.answer(commands::CommandError("Command cancelled"));
                                         }));
  call.app().runtime.spawn_after(std::chrono::milliseconds(*ms), [call, cancel, waited = *ms] {
    json::Value reply = json::Value::object();
    reply["waited"] = waited;
    call.answer(records::JsonText::of(reply));
  });
}

commands::Response call(commands::Dispatcher& dispatcher, std::string command, json::Value args,
                        std::string window_label) {
  std::promise<commands::Response> answered;
  auto reply = answered.get_future();
  dispatcher.dispatch_or_answer(commands::Invocation{
      std::move(command), std::move(args),
      commands::Responder([&answered](commands::Response r) { answered.set_value(std::move(r)); }), {},
      std::move(window_label)});
  return reply.get();
}

std::string answer_line(const commands::Response& response, const std::optional<std::string>& id) {
  std::string line = "{";
  if (id) line += "\"id\":" + *id + ",";
  line += response.ok ? "\"ok\":" + response.body : "\"err\":";
  if (!response.ok) json::write_string(line, response.body);
  return line + "}";
}

// Arguments given as text: a JSON object, or nothing for no arguments.
std::optional<json::Value> parse_args(std::string_view text, std::string& problem) {
  auto value = json::parse_value(text);
  if (!value) {
    problem = value.error().json_error() ? value.error().json_error()->to_string() : value.error().to_string();
    return std::nullopt;
  }
  if (!value->is_object()) {
    problem = "arguments must be a JSON object";
    return std::nullopt;
  }
  return std::move(*value);
}

// The calls of a session that answer later, by the compact JSON text of their id.
class CallsInFlight {
 public:
  // Registers `id`; false when a call of that id is still running.
  bool begin(const std::string& id, std::stop_source& stop) {
    std::lock_guard lock(mu_);
    return calls_.emplace(id, stop).second;
  }
  void end(const std::string& id) {
    std::lock_guard lock(mu_);
    calls_.erase(id);
    if (calls_.empty()) all_ended_.notify_all();
  }
  bool cancel(const std::string& id) {
    std::stop_source stop;
    {
      std::lock_guard lock(mu_);
      const auto it = calls_.find(id);
      if (it == calls_.end()) return false;
      stop = it->second;
    }
    // Outside the lock: the call may answer, and end(), on this very thread.
    stop.request_stop();
    return true;
  }
  void wait_for_all() {
    std::unique_lock lock(mu_);
    all_ended_.wait(lock, [&] { return calls_.empty(); });
  }

 private:
  std::mutex mu_;
  std::condition_variable all_ended_;
  std::map<std::string, std::stop_source> calls_;
};

std::string id_text(const json::Value& id) {
  std::string text;
  json::json_value_write_compact(text, id);
  return text;
}

// The id of a request line as its answers carry it, when the line has a usable one (a text or a number).
std::optional<std::string> readable_id(const json::Value& request) {
  if (!request.is_object()) return std::nullopt;
  const auto id = request.find("id");
  if (id == request.end() || (!id->is_string() && !id->is_number())) return std::nullopt;
  return id_text(*id);
}

// One request line; returns the problem text of an invalid one, or nothing.
std::optional<std::string> handle_request(const json::Value& request, commands::Dispatcher& dispatcher,
                                          LineWriter& out, CallsInFlight& calls) {
  if (!request.is_object()) return "a request must be a JSON object";
  if (auto sleep = request.find("sleep_ms"); sleep != request.end()) {
    if (!sleep->is_number_unsigned()) return "sleep_ms must be a whole number of milliseconds";
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep->get<std::uint64_t>()));
    return std::nullopt;
  }
  if (auto cancel = request.find("cancel"); cancel != request.end()) {
    if (!calls.cancel(id_text(*cancel))) return "no call " + id_text(*cancel) + " is running";
    return std::nullopt;
  }
  const auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return "a request needs \"cmd\" (a text), \"cancel\" or \"sleep_ms\"";
  const auto args = request.find("args");
  if (args != request.end() && !args->is_object() && !args->is_null()) return "\"args\" must be a JSON object";
  json::Value arguments = args == request.end() ? json::Value::object() : *args;
  const auto window = request.find("window");
  if (window != request.end() && !window->is_string()) return "\"window\" must be a text";
  std::string window_label =
      window == request.end() ? std::string(commands::kMainWindowLabel) : window->get<std::string>();

  const auto id = request.find("id");
  if (id == request.end()) {
    out.write(answer_line(call(dispatcher, cmd->get<std::string>(), std::move(arguments), std::move(window_label)),
                          std::nullopt));
    return std::nullopt;
  }
  if (!id->is_string() && !id->is_number()) return "\"id\" must be a text or a number";
  std::stop_source stop;
  const std::string key = id_text(*id);
  if (!calls.begin(key, stop)) return "a call " + key + " is still running";
  dispatcher.dispatch_or_answer(commands::Invocation{
      cmd->get<std::string>(), std::move(arguments),
      commands::Responder([&out, &calls, key](commands::Response r) {
        out.write(answer_line(r, key));
        calls.end(key);
      }),
      stop.get_token(), std::move(window_label)});
  return std::nullopt;
}

int run_session(commands::Dispatcher& dispatcher, LineWriter& out) {
  CallsInFlight calls;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (text::is_ascii_blank(line)) continue;
    auto request = json::parse_value(line);
    std::optional<std::string> problem =
        request ? handle_request(*request, dispatcher, out, calls) : std::optional(request.error().to_string());
    if (!problem) continue;
    // A client waits for the answer to its id, so a refused line with a readable id is answered with it.
    const auto id = request ? readable_id(*request) : cli::salvaged_request_id(line);
    std::string reply = id ? "{\"id\":" + *id + ",\"err\":" : "{\"err\":";
    json::write_string(reply, "invalid request: " + *problem);
    out.write(reply + "}");
  }
  calls.wait_for_all();
  return 0;
}

// "--workers N" in front of the mode; false on a malformed count.
bool take_workers_option(int& argc, char**& argv, app::RuntimeOptions& runtime) {
  if (argc < 2 || std::string_view(argv[1]) != "--workers") return true;
  if (argc < 3) return false;
  char* end = nullptr;
  const unsigned long workers = std::strtoul(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || workers == 0 || workers > 256) return false;
  runtime.workers = workers;
  argv[2] = argv[0];
  argv += 2;
  argc -= 2;
  return true;
}

int run(int argc, char** argv) {
  app::CoreOptions options;
  options.whisper_runtime = stt::whisper_worker_runtime();
  options.model_runner = ai::onnx::make_onnx_model_runner(app::model_base_url_from_environment());
  options.register_extra_commands = [](commands::CommandRegistry& registry) {
    registry.add_tool_command("cli_wait", commands::CommandMode::Asynchronous, cli_wait);
  };
  if (!take_workers_option(argc, argv, options.runtime)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "commands" && argc == 2) {
    commands::CommandRegistry registry;
    commands::register_all_commands(registry);
    options.register_extra_commands(registry);
    for (auto name : registry.wired_names()) std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    return 0;
  }
  const bool invoke = mode == "invoke" && (argc == 3 || argc == 4);
  if (!invoke && !(mode == "session" && argc == 2)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  json::Value invoke_args = json::Value::object();
  if (invoke && argc == 4) {
    std::string problem;
    auto parsed = parse_args(argv[3], problem);
    if (!parsed) {
      std::fprintf(stderr, "invalid JSON arguments: %s\n", problem.c_str());
      return 2;
    }
    invoke_args = std::move(*parsed);
  }

  // The command-line runner is a machine interface: keep stderr for errors unless asked for more.
  setenv("SPDLOG_LEVEL", "error", /*overwrite=*/0);
  app::init_logging();

  LineWriter stdout_lines(stdout);
  LineWriter stderr_lines(stderr);
  LineEventSink events(invoke ? stderr_lines : stdout_lines);
  platform::HeadlessWindowShell window_shell;
  platform::HeadlessMessageDialogs message_dialogs;
  platform::linux_desktop::LinuxServices linux_services;
  auto shortcuts = platform::linux_desktop::open_session_shortcuts();
  // Declared after what the platform refers to, so that it ends (its tasks first) before those go.
  app::Core core(options);
  if (auto started = core.start(linux_services.platform(events, window_shell, message_dialogs, *shortcuts.service),
                                audio_service::make_pulse_service_factory());
      !started) {
    std::fprintf(stderr, "%s\n", started.error().to_string().c_str());
    return 1;
  }
  if (shortcuts.grabs_keys) keyboard::sync_shortcut_settings_at_startup(*core.app());

  int status = 0;
  if (invoke) {
    const auto response =
        call(*core.dispatcher(), argv[2], std::move(invoke_args), std::string(commands::kMainWindowLabel));
    (response.ok ? stdout_lines : stderr_lines).write(response.body);
    status = response.ok ? 0 : 1;
  } else {
    status = run_session(*core.dispatcher(), stdout_lines);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
