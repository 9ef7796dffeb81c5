// One `orlix-cli session` for the end-to-end tests: the command lines of `input` on its standard input, under
// `home` (HOME; the data folder follows it unless `env` sets XDG_DATA_HOME), with no session bus, display or
// runtime folder reachable so that no desktop service is found, and `env` on top (service addresses, log level).
//   auto r = run_cli_session(home_.path(), input, {{"ORLIX_BACKEND_URL", backend_.base_url()}});
//   for (const json::Value& line : json_lines_of(r.out)) ...;   // replies and events
// With CliDesktop::PrivateKeyring the session instead runs on a session bus of its own with an unlocked
// keyring whose files lie in `home` (see under_private_keyring), so what one process stores the next finds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "test_support.h"

namespace orlix::testing {

// Where a test's orlix-cli process finds its desktop services: nowhere (no bus, so the keyring falls back to
// memory), or a private session bus with an unlocked keyring kept in its HOME.
enum class CliDesktop { None, PrivateKeyring };

// The tools of the private desktop are installed: the bus, the keyring daemon and gdbus, which asks it.
inline bool private_keyring_tools_installed() {
  return std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null && "
                     "command -v gdbus >/dev/null") == 0;
}

// HOME and every XDG folder inside `home`, with no display, runtime folder or inherited session bus: nothing
// of the user's own desktop is reachable.
inline std::map<std::string, std::optional<std::string>> private_home_environment(const std::filesystem::path& home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / ".local/share").string()},
          {"XDG_CONFIG_HOME", (home / ".config").string()},
          {"XDG_CACHE_HOME", (home / ".cache").string()},
          {"XDG_STATE_HOME", (home / ".local/state").string()},
          {"XDG_RUNTIME_DIR", std::nullopt},
          {"DISPLAY", std::nullopt},
          {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
}

// The data folder and the database of a session run under `home` with the default XDG folders.
inline std::filesystem::path app_data_of(const std::filesystem::path& home) {
  return home / ".local/share/com.orlix.desktop";
}
inline std::filesystem::path database_of(const std::filesystem::path& home) { return app_data_of(home) / "orlix.db"; }

// A program line: what to start and its arguments.
struct CliCommandLine {
  std::string program;
  std::vector<std::string> args;
};

// `shell_command` (a /bin/sh line; `positional` are its "$0", "$1", ...) on a D-Bus session bus of its own,
// started for it and ended with it, with a gnome-keyring daemon on that bus unlocked by a fixed password; the
// command starts once the daemon owns the Secret Service's name, so that no call of the command starts a second,
// locked daemon by bus activation. Run in private_home_environment: the keyring's files lie in the data folder of
// HOME, so every process of one HOME meets the same keyring, as after a restart of the desktop.
inline CliCommandLine under_private_keyring(const std::string& shell_command, std::vector<std::string> positional) {
  CliCommandLine line{"/usr/bin/dbus-run-session",
                      {"--", "/bin/sh", "-c",
                       "printf '%s' test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null "
                       "&& gdbus wait --session --timeout 20 org.freedesktop.secrets && " + shell_command}};
  line.args.insert(line.args.end(), positional.begin(), positional.end());
  return line;
}

inline ProcessResult run_cli_session(const std::filesystem::path& home, const std::string& input,
                                     std::map<std::string, std::optional<std::string>> env = {},
                                     CliDesktop desktop = CliDesktop::None) {
  const auto stdin_file = home / "cli.stdin";
  { std::ofstream(stdin_file, std::ios::binary) << input; }
  env.insert({{"ORLIX_TEST_STDIN", stdin_file.string()}});
  // run_process hands the child our own standard input; the session reads the file instead.
  const std::string session = "exec \"$0\" session < \"$ORLIX_TEST_STDIN\"";
  if (desktop == CliDesktop::PrivateKeyring) {
    env.merge(private_home_environment(home));
    const auto line = under_private_keyring(session, {ORLIX_CLI_PATH});
    return run_process(line.program, line.args, env, home);
  }
  env.insert({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
              {"DISPLAY", std::nullopt},
              {"XDG_RUNTIME_DIR", std::nullopt},
              {"XDG_DATA_HOME", std::nullopt},
              {"HOME", home.string()}});
  return run_process("/bin/sh", {"-c", session, ORLIX_CLI_PATH}, env, home);
}

// Expects the private keyring of `home` to hold an item of `service` and `account` (its presence only; no
// secret is read), asked by a process of its own on a new private bus, as a restarted desktop would find it.
inline void expect_private_keyring_holds(const std::filesystem::path& home, const std::string& service,
                                         const std::string& account) {
  const auto line = under_private_keyring(
      "exec \"$0\" call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
      "--method org.freedesktop.Secret.Service.SearchItems \"{'service': '$1', 'account': '$2'}\"",
      {"gdbus", service, account});
  const auto r = run_process(line.program, line.args, private_home_environment(home), home);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // "([objectpath '/org/freedesktop/secrets/collection/login/1'], @ao [])": the unlocked items, then the locked.
  EXPECT_TRUE(r.out.starts_with("([objectpath")) << service << ": " << r.out << r.err;
}

// An `orlix-cli session` spoken to one line at a time, for a test whose next command depends on a reply (an id
// the session made). The same environment as run_cli_session; standard error goes to `home`/cli.stderr.
//   LiveCliSession cli(home, env);
//   json::Value plan = cli.call(R"({"cmd":"propose_task_actions","args":{...}})");   // {"ok":...} or {"err":...}
//   EXPECT_EQ(cli.finish(), 0);
class LiveCliSession {
 public:
  LiveCliSession(const std::filesystem::path& home, std::map<std::string, std::optional<std::string>> env = {}) {
    env.insert({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                {"DISPLAY", std::nullopt},
                {"XDG_RUNTIME_DIR", std::nullopt},
                {"XDG_DATA_HOME", std::nullopt},
                {"HOME", home.string()}});
    const ChildEnvironment environment(env);
    std::string program = ORLIX_CLI_PATH, command = "session";
    char* argv[] = {program.data(), command.data(), nullptr};
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    const std::string err_path = (home / "cli.stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_child_ = to_child[1];
    from_child_ = fdopen(from_child[0], "r");
    if (rc != 0) ADD_FAILURE() << "cannot start orlix-cli: " << std::strerror(rc);
  }
  LiveCliSession(const LiveCliSession&) = delete;
  LiveCliSession& operator=(const LiveCliSession&) = delete;
  ~LiveCliSession() { finish(); }

  // Sends one command line and returns its answer: the next output line that is not an event.
  json::Value call(const std::string& line) {
    const std::string sent = line + "\n";
    if (write(to_child_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
      ADD_FAILURE() << "the session stopped reading";
      return {};
    }
    char* buffer = nullptr;
    std::size_t size = 0;
    json::Value answer;
    for (ssize_t n; (n = getline(&buffer, &size, from_child_)) > 0;) {
      std::string_view text(buffer, static_cast<std::size_t>(n));
      if (text.ends_with('\n')) text.remove_suffix(1);
      auto value = json::parse_value(text);
      if (!value) {
        ADD_FAILURE() << "not JSON: " << buffer;
        break;
      }
      if (value->contains("event")) {
        events_.push_back(std::move(*value));
        continue;
      }
      answer = std::move(*value);
      break;
    }
    free(buffer);
    return answer;
  }

  // The session's process id while it runs; 0 once finished.
  pid_t pid() const { return pid_; }

  // The event lines read so far.
  const std::vector<json::Value>& events() const { return events_; }

  // Ends the session (its input closed) and returns its exit code; -1 when it did not exit normally.
  int finish() {
    if (pid_ <= 0) return exit_code_;
    close(to_child_);
    char* buffer = nullptr;
    std::size_t size = 0;
    while (getline(&buffer, &size, from_child_) > 0) {
    }
    free(buffer);
    fclose(from_child_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
  }

 private:
  pid_t pid_ = 0;
  int to_child_ = -1;
  FILE* from_child_ = nullptr;
  int exit_code_ = -1;
  std::vector<json::Value> events_;
};

// Every output line read as JSON; a line that is not JSON fails the test and is left out.
inline std::vector<json::Value> json_lines_of(const std::string& out) {
  std::vector<json::Value> values;
  for (const auto& line : lines_of(out)) {
    auto value = json::parse_value(line);
    EXPECT_TRUE(value) << line;
    if (value) values.push_back(std::move(*value));
  }
  return values;
}

// One request of a session, {"cmd":name,"args":args}, from the arguments' JSON text.
inline std::string cli_request(const std::string& name, const std::string& args_json) {
  return R"({"cmd":")" + name + R"(","args":)" + args_json + "}";
}
// The same, ended by the newline that sends it.
inline std::string cli_request_line(const std::string& name, const std::string& args_json) {
  return cli_request(name, args_json) + "\n";
}
// One request built from JSON arguments.
inline std::string cli_json_request(const std::string& name, const nlohmann::json& args) {
  return nlohmann::json{{"cmd", name}, {"args", args}}.dump();
}

}  // namespace orlix::testing
