// A child process spoken to in lines: pipes on its standard input and output, standard error to /dev/null
// or appended to the file named.
// Every line is awaited at most `limit` (10 s unless told), so a child that hangs fails the test instead of
// holding it. Ended (SIGTERM) at scope exit unless it already ended.
//   LineProcess child(program, {"session"}, environ);
//   child.write_line(R"({"cmd":"get_settings"})");
//   auto reply = child.read_line();          // none: nothing within the limit, or the child ended
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orlix::testing {

class LineProcess {
 public:
  // `envp`: the child's environment, null-terminated.
  LineProcess(const std::string& program, const std::vector<std::string>& args, char* const* envp,
              const std::string& stderr_path = "/dev/null") {
    int to_child[2];
    int from_child[2];
    // Close-on-exec, so that a child started later (another session of the same test) holds no end of these
    // pipes: the session must see its input end when this one closes it.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), envp) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  ~LineProcess() {
    close_input();
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the child prints; none when it printed nothing within `limit` or ended.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fds[1] = {{out_, POLLIN, 0}};
      if (poll(fds, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bool write_line(const std::string& text) {
    const std::string line = text + "\n";
    return write(in_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  std::optional<std::string> ask(const std::string& command) {
    if (!write_line(command)) return std::nullopt;
    return read_line();
  }

  // Ends the child's input (a session then finishes its calls and exits); the exit status, or -1 when it
  // did not exit by itself within 10 s.
  int finish() {
    close_input();
    for (int waited_ms = 0; waited_ms < 10'000; waited_ms += 20) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(20'000);
    }
    return -1;
  }

 private:
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace orlix::testing
