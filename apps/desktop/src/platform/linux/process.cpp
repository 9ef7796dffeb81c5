#include "platform/linux/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace orlix::platform::linux_desktop {
namespace {

error::Error os_error(int code) { return error::Error::io(std::error_code(code, std::system_category())); }

std::vector<char*> c_argv(const std::vector<std::string>& argv, std::vector<std::string>& storage) {
  storage = argv;
  std::vector<char*> out;
  for (auto& arg : storage) out.push_back(arg.data());
  out.push_back(nullptr);
  return out;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Result<ProcessOutput> run_captured(const std::vector<std::string>& argv) {
  if (argv.empty()) return os_error(EINVAL);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return os_error(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> storage;
  auto args = c_argv(argv, storage);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    return os_error(rc);
  }

  ProcessOutput output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  output.exit_code = wait_for(pid);
  return output;
}

Status start_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return os_error(EINVAL);
  std::vector<std::string> storage;
  auto args = c_argv(argv, storage);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return os_error(rc);
  // The settings program lives on its own; only its exit status has to be collected.
  std::thread([pid] { wait_for(pid); }).detach();
  return ok();
}

}  // namespace orlix::platform::linux_desktop
