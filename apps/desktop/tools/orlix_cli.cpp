// orlix-cli: the application core without a window, driven from a shell, a test or a benchmark through the
// real command dispatcher.
//   orlix-cli invoke <command> ['<json args>']   one command; the JSON reply on stdout and exit 0, or the error
//                                                 text on stderr and exit 1; events on stderr, one JSON line each
//   orlix-cli session                            reads {"cmd":"...","args":{...}} or {"sleep_ms":N} lines from
//                                                 stdin and prints one {"ok":...} or {"err":"..."} line per
//                                                 command, events interleaved as {"event":...,"payload":...}
//   orlix-cli commands                           the commands that have a handler in this build, one per line
// invoke and session first run the window-less start-up (storage layout, folders, database and migrations)
// under HOME and XDG_DATA_HOME like the application. Log lines go to the application's log file and, from
// ERROR up unless SPDLOG_LEVEL says otherwise, to stderr. Exit status 2 is a usage error.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/logging.h"
#include "app/startup.h"
#include "audio_service/service_factory.h"
#include "commands/all.h"
#include "commands/registry.h"
#include "orlix/json/convert.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"
#include "platform/headless_window_shell.h"
#include "platform/linux/permissions_linux.h"
#include "platform/linux/settings_launcher_linux.h"
#include "platform/linux/system_audio_pulse.h"

namespace {

using namespace orlix;

constexpr const char* kUsage =
    "usage: orlix-cli invoke <command> ['<json args>']\n"
    "       orlix-cli session\n"
    "       orlix-cli commands\n";

// Writes whole lines to one stream; events arrive from runtime threads while replies come from the main one.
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
  Status emit(std::string_view event, const json::Value& payload) override {
    std::string line = "{\"event\":";
    json::write_string(line, event);
    line += ",\"payload\":";
    json::json_value_write_compact(line, payload);
    line += '}';
    out_.write(line);
    return ok();
  }

 private:
  LineWriter& out_;
};

commands::Response call(commands::Dispatcher& dispatcher, std::string command, json::Value args) {
  std::promise<commands::Response> answered;
  auto reply = answered.get_future();
  dispatcher.dispatch_or_answer(commands::Invocation{
      std::move(command), std::move(args),
      commands::Responder([&answered](commands::Response r) { answered.set_value(std::move(r)); })});
  return reply.get();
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

int run_session(commands::Dispatcher& dispatcher, LineWriter& out) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto request = json::parse_value(line);
    std::string problem;
    if (!request || !request->is_object()) {
      problem = request ? "a request must be a JSON object" : request.error().to_string();
    } else if (auto sleep = request->find("sleep_ms"); sleep != request->end()) {
      if (sleep->is_number_unsigned()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep->get<std::uint64_t>()));
        continue;
      }
      problem = "sleep_ms must be a whole number of milliseconds";
    } else if (auto cmd = request->find("cmd"); cmd == request->end() || !cmd->is_string()) {
      problem = "a request needs \"cmd\" (a text) or \"sleep_ms\"";
    } else if (auto args = request->find("args"); args != request->end() && !args->is_object() && !args->is_null()) {
      problem = "\"args\" must be a JSON object";
    } else {
      json::Value arguments = args == request->end() ? json::Value::object() : *args;
      const auto response = call(dispatcher, cmd->get<std::string>(), std::move(arguments));
      std::string reply = response.ok ? "{\"ok\":" + response.body : "{\"err\":";
      if (!response.ok) json::write_string(reply, response.body);
      out.write(reply + "}");
      continue;
    }
    std::string reply = "{\"err\":";
    json::write_string(reply, "invalid request: " + problem);
    out.write(reply + "}");
  }
  return 0;
}

int run(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  commands::CommandRegistry registry;
  commands::register_all_commands(registry);

  if (mode == "commands" && argc == 2) {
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
  // Declared before the state so that it outlives it: dropping the state hands the audio service to the
  // factory, whose destructor waits for the audio thread to secure a capture still running.
  std::unique_ptr<audio_service::ServiceFactory> audio_factory;
  if (auto made = audio_service::make_pulse_service_factory()) {
    audio_factory = std::move(*made);
  } else {
    log::warn(app::kAppTarget, "Audio capture unavailable: {}", log::untrusted(made.error().to_string()));
  }
  auto state = app::start_core({.audio_factory = audio_factory.get()});
  if (!state) {
    std::fprintf(stderr, "%s\n", state.error().to_string().c_str());
    return 1;
  }

  LineWriter stdout_lines(stdout);
  LineWriter stderr_lines(stderr);
  LineEventSink events(invoke ? stderr_lines : stdout_lines);
  platform::HeadlessWindowShell window_shell;
  platform::linux_desktop::LinuxPermissions permissions;
  platform::linux_desktop::LinuxSettingsLauncher settings_launcher;
  platform::linux_desktop::PulseSystemAudio system_audio;
  app::Runtime runtime;
  app::AppHandle handle{runtime, std::move(*state),
                        platform::Platform{events, window_shell, permissions, settings_launcher, system_audio}};
  commands::Dispatcher dispatcher(registry, handle);

  int status = 0;
  if (invoke) {
    const auto response = call(dispatcher, argv[2], std::move(invoke_args));
    (response.ok ? stdout_lines : stderr_lines).write(response.body);
    status = response.ok ? 0 : 1;
  } else {
    status = run_session(dispatcher, stdout_lines);
  }
  // Tasks still running refer to the handle and the platform objects: end them first.
  runtime.shutdown();
  return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
