// Programs that a benchmark starts and times: a child with its own environment and process group, its output
// in a file, and the memory of it and everything it started.
//   ChildProcess app({"orlix"}, env, out_file);   // killed with its whole group when the object goes
//   while (app.running()) ...;
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orlix::bench {

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH) with exactly `env`; standard output and error go to `output`.
  ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& output);
  // The same, but standard input and output are pipes of this process (input_fd(), output_fd()); standard
  // error goes to `errors`.
  struct Piped {};
  ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& errors, Piped);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The write end of a piped child's standard input, and the read end of its output; -1 otherwise.
  int input_fd() const { return input_; }
  int output_fd() const { return output_; }
  // Closes the child's standard input, so that a program reading it to its end finishes.
  void close_input();
  bool running();
  // Waits for the end; the exit status, or -1 when a signal ended it.
  int wait();
  // SIGTERM to the whole group, then SIGKILL after `grace_ms`; reaps the child.
  void stop(int grace_ms = 2000);

 private:
  void spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
             posix_spawn_file_actions_t& actions);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// This process's own peak resident set (VmHWM), in MiB. Unlike getrusage's ru_maxrss, which Linux carries over
// an exec, it never counts the parent whose image the process replaced.
double own_peak_resident_mib();

// The memory of a process and all its descendants, summed, in MiB. The resident sets (VmRSS) count each page
// that several of them share (the libraries every WebKit process maps) once per process; the proportional sets
// (Pss) split each shared page among the processes that map it, so theirs is what the tree as a whole holds.
struct TreeMemory {
  double rss_mib = 0;
  double pss_mib = 0;
};
TreeMemory tree_memory_mib(pid_t pid);

// The bytes of `file` from `offset` on; empty when it does not exist yet.
std::string read_from(const std::filesystem::path& file, std::size_t offset = 0);

// The environment of a program given a home of its own: HOME, the XDG data, config, cache and runtime folders
// below `home`, and this process's PATH (/usr/bin:/bin when it has none).
std::map<std::string, std::string> private_home_environment(const std::filesystem::path& home);

// Runs argv with `env` to its end, output to `output`; the exit status (-1 for a signal or a failed start).
int run_to_end(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::filesystem::path& output);

}  // namespace orlix::bench
