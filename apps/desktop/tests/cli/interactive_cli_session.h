// One `orlix-cli session` spoken to line by line, for end-to-end tests whose next call needs an earlier answer
// (an id) or that act on the desktop between calls: under `home` (HOME; the data folder follows it), with no
// session bus or runtime folder reachable, and `env` on top (DISPLAY, service addresses). Events met while
// waiting for an answer are kept; its standard error goes to `home`/cli.stderr. With CliDesktop::PrivateKeyring
// it runs on a private session bus with an unlocked keyring kept in `home` instead (cli_session.h).
//   InteractiveCliSession session(home_.path(), {});
//   auto id = session.call("start_workout", R"({"input":{}})");   // "ok:{...}" or "err:..."
//   EXPECT_EQ(session.finish(), 0);
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_session.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "support/line_process.h"
#include "test_support.h"

namespace orlix::testing {

class InteractiveCliSession {
 public:
  InteractiveCliSession(const std::filesystem::path& home, std::map<std::string, std::optional<std::string>> env,
                        CliDesktop desktop = CliDesktop::None)
      : environment_(with_defaults(home, std::move(env), desktop)),
        command_(command_for(desktop)),
        process_(command_.program, command_.args, environment_.envp(), (home / "cli.stderr").string()) {}

  // Sends the call and returns its answer ("ok:<json>" or "err:<text>"); events met on the way are kept.
  std::string call(const std::string& command, const std::string& args = "{}") {
    if (!process_.write_line(R"({"cmd":")" + command + R"(","args":)" + args + "}")) return "(not sent)";
    for (;;) {
      auto line = read_one();
      if (!line) return "(no answer)";
      if (line->contains("ok")) return "ok:" + json::json_value_to_string((*line)["ok"]);
      if (line->contains("err")) return "err:" + (*line)["err"].get<std::string>();
    }
  }

  // Sends the call with the id `id` (a JSON text) and returns at once, so that calls can be in flight
  // together; answer_to() reads its answer.
  bool send(const std::string& id, const std::string& command, const std::string& args = "{}") {
    return process_.write_line(R"({"id":")" + id + R"(","cmd":")" + command + R"(","args":)" + args + "}");
  }
  // Asks the call sent with `id` to stop ({"cancel":id}); its answer still comes through answer_to().
  bool cancel(const std::string& id) { return process_.write_line(R"({"cancel":")" + id + R"("})"); }
  // The answer to the call sent with `id` ("ok:<json>" or "err:<text>"), reading on until it comes; answers
  // to other calls met on the way are kept for their turn.
  std::string answer_to(const std::string& id) { return answer_within(id, std::nullopt); }
  // The same, or "(no answer)" when it has not come within `limit` of this call (none: 20 s of silence).
  std::string answer_within(const std::string& id, std::optional<std::chrono::milliseconds> limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    while (!answers_.contains(id)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (limit && left <= std::chrono::milliseconds(0)) return "(no answer)";
      auto line = read_one(limit ? left : std::chrono::seconds(20));
      if (!line) return "(no answer)";
      const auto answered = line->find("id");
      if (answered == line->end() || !answered->is_string()) continue;
      answers_[answered->get<std::string>()] = line->contains("ok")
                                                  ? "ok:" + json::json_value_to_string((*line)["ok"])
                                                  : "err:" + (*line)["err"].get<std::string>();
    }
    return answers_.extract(id).mapped();
  }

  // Waits until `count` events have arrived; false when the session falls silent first.
  bool wait_for_events(std::size_t count) {
    while (events_.size() < count) {
      if (!read_one()) return false;
    }
    return true;
  }

  // The events (name and payload) arrived so far, taken.
  std::vector<std::pair<std::string, json::Value>> take_events() { return std::exchange(events_, {}); }

  // Ends the session's input and waits for it to exit: its exit status, or -1 when it did not exit in time.
  int finish() { return process_.finish(); }

  // The orlix-cli process itself (under the bus runner with the private keyring); -1 when it is not found.
  pid_t program_pid() const { return session_program(); }

  // Ends the session program at once with SIGKILL, as a crash or a power cut would, and waits for the session
  // to end: with the private keyring that program runs under the bus runner, which then ends too. False when
  // the program was not found.
  bool kill_program() {
    const pid_t program = session_program();
    if (program <= 0 || ::kill(program, SIGKILL) != 0) return false;
    process_.finish();
    return true;
  }

 private:
  // The next line of output; an event is also kept. None after `silence` without one, or at the end.
  std::optional<json::Value> read_one(std::chrono::milliseconds silence = std::chrono::seconds(20)) {
    auto line = process_.read_line(silence);
    if (!line) return std::nullopt;
    auto value = json::parse_value(*line);
    if (!value) {
      ADD_FAILURE() << "not JSON: " << *line;
      return json::Value::object();
    }
    if (value->contains("event")) events_.emplace_back((*value)["event"].get<std::string>(), (*value)["payload"]);
    return std::move(*value);
  }

  // The orlix-cli process: the child itself, or the child's child running that program.
  pid_t session_program() const {
    const pid_t child = process_.pid();
    const auto runs_cli = [](pid_t pid) {
      std::error_code failed;
      const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", failed);
      return !failed && std::filesystem::equivalent(exe, ORLIX_CLI_PATH, failed);
    };
    if (child <= 0 || runs_cli(child)) return child;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto after_name = line.rfind(')');  // the name in parentheses may hold anything
      if (after_name == std::string::npos) continue;
      std::istringstream fields(line.substr(after_name + 1));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      const pid_t pid = static_cast<pid_t>(std::stol(name));
      if (parent == child && runs_cli(pid)) return pid;
    }
    return -1;
  }

  static std::map<std::string, std::optional<std::string>> with_defaults(
      const std::filesystem::path& home, std::map<std::string, std::optional<std::string>> env, CliDesktop desktop) {
    if (desktop == CliDesktop::PrivateKeyring) {
      env.merge(private_home_environment(home));
      return env;
    }
    env.insert({{"HOME", home.string()},
                {"DISPLAY", std::nullopt},
                {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                {"XDG_RUNTIME_DIR", std::nullopt}});
    return env;
  }

  static CliCommandLine command_for(CliDesktop desktop) {
    if (desktop == CliDesktop::PrivateKeyring) return under_private_keyring("exec \"$0\" session", {ORLIX_CLI_PATH});
    return {ORLIX_CLI_PATH, {"session"}};
  }

  ChildEnvironment environment_;
  CliCommandLine command_;
  LineProcess process_;
  std::vector<std::pair<std::string, json::Value>> events_;
  std::map<std::string, std::string> answers_;  // by call id, until answer_to() takes them
};

}  // namespace orlix::testing
