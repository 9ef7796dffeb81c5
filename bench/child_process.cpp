/*
 * Starts programs in process groups of their own, ends and reaps them, and reads memory figures
 * from /proc. Both constructors prepare the child's descriptors and hand them to spawn, which sets
 * the pid that the other methods work from; a pid of -1 means there is nothing to wait for or
 * signal. running, wait and stop share the reaped flag and the saved status, because a child can
 * be collected only once. The free functions sum the memory of a process tree, read output files
 * and build environments for the children.
 */
#include "child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orlix::bench {

// Consumes `actions`: they are destroyed here whether or not the start succeeds, so a constructor
// must not touch them afterwards.
void ChildProcess::spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                         posix_spawn_file_actions_t& actions) {
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  // These arrays point into argv and env_text, so neither may change until posix_spawnp returns;
  // each ends with the null pointer that exec requires.
  std::vector<char*> raw_argv, raw_env;
  for (auto& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  for (auto& e : env_text) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its own pid, which is what lets
  // stop signal the group as -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawnp(&pid_, raw_argv[0], &actions, &attributes, raw_argv.data(), raw_env.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the open of descriptor 1. Sharing one open file keeps output and errors in the
  // order they were written.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  spawn(std::move(argv), env, actions);
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& errors, Piped) {
  int in[2], out[2];
  // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies on 0 and 1 lose
  // that flag and survive. A child holding the write end of its own input would never see it end.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  spawn(std::move(argv), env, actions);
  // The child has its own copies by now. Keeping out[1] open here would stop a reader of output_
  // from ever reaching end of file.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

void ChildProcess::close_input() {
  if (input_ >= 0) close(input_);
  // Resetting to -1 makes a second call harmless, such as the destructor's, when the number may
  // already belong to another file.
  input_ = -1;
}

ChildProcess::~ChildProcess() {
  close_input();
  // The output pipe is closed only after this, so a child still writing while it shuts down does
  // not hit a broken pipe.
  stop(500);
  if (output_ >= 0) close(output_);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  // WNOHANG returns 0 while the child lives. Once it is collected, status_ keeps the result for a
  // later wait.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  if (!reaped_ && waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// Forgets the pid on every path, so wait returns -1 afterwards; an exit status that matters has to
// be read first.
void ChildProcess::stop(int grace_ms) {
  if (pid_ <= 0) return;
  // Signals go to the group only while its leader is unreaped, so its id cannot have passed to anyone else.
  if (!reaped_ && !running()) {
    pid_ = -1;
    return;
  }
  if (!reaped_) {
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    // running also reaps, so the loop ends within about 10 ms of the leader's exit instead of
    // using the whole grace period.
    while (running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running()) {
      kill(-pid_, SIGKILL);
      wait();
    }
  }
  pid_ = -1;
}

namespace {

// Parent pid and VmRSS (kB) of one process; false when it is gone.
bool read_status(const std::string& pid, pid_t& parent, long& rss_kb) {
  std::ifstream in("/proc/" + pid + "/status");
  if (!in) return false;
  std::string line;
  parent = -1;
  // Stays 0 for processes without a VmRSS line, such as kernel threads.
  rss_kb = 0;
  while (std::getline(in, line)) {
    if (line.rfind("PPid:", 0) == 0) parent = std::stoi(line.substr(5));
    if (line.rfind("VmRSS:", 0) == 0) rss_kb = std::stol(line.substr(6));
  }
  return parent >= 0;
}

// The proportional set size (kB) of one process; 0 when it is gone.
long proportional_set_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return 0;
}

}  // namespace

double own_peak_resident_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The kernel reports kB: 51200 becomes 50 MiB.
    if (line.rfind("VmHWM:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
  }
  return 0;
}

// Takes a snapshot of all processes, then climbs from each one through its parents until it meets
// root. With root 100, child 120 and grandchild 130, the climb 130, 120, 100 adds the memory of
// 130. A process whose chain reaches pid 1 or a missing parent first is not counted.
TreeMemory tree_memory_mib(pid_t root) {
  std::map<pid_t, std::pair<pid_t, long>> all;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      pid_t parent;
      long rss;
      if (read_status(name, parent, rss)) all[std::stoi(name)] = {parent, rss};
    }
    closedir(proc);
  }
  long rss_kb = 0, pss_kb = 0;
  for (const auto& [pid, info] : all) {
    for (pid_t p = pid; p > 1;) {
      if (p == root) {
        rss_kb += info.second;
        pss_kb += proportional_set_kb(pid);
        break;
      }
      auto it = all.find(p);
      if (it == all.end()) break;
      p = it->second.first;
    }
  }
  return {.rss_mib = static_cast<double>(rss_kb) / 1024.0, .pss_mib = static_cast<double>(pss_kb) / 1024.0};
}

std::string read_from(const std::filesystem::path& file, std::size_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  // An offset at the end of the file yields an empty string, so a caller can poll for new output.
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Only builds the strings; no folder is created here.
std::map<std::string, std::string> private_home_environment(const std::filesystem::path& home) {
  return {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_RUNTIME_DIR", home.string()},
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
  };
}

int run_to_end(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& output) {
  ChildProcess child(std::move(argv), env, output);
  if (!child.started()) return -1;
  // Blocks without a time limit. The child is reaped when this returns, so the destructor sends no
  // signal.
  return child.wait();
}

}  // namespace orlix::bench
