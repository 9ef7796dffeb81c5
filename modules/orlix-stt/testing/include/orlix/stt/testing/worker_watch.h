// What a speech worker process is doing, read from /proc, for the tests that stop or end one in the middle of
// its work: how much it has computed and read, whether it still runs, and the workers a process started. Each
// wait polls for at most `patience` and says whether the state came.
//   ASSERT_TRUE(computed(pid, idle_ticks + 100, 60s));   // a second of work into its request
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orlix::stt::testing {

// A field of /proc/{pid}/stat, counted from 1: 3 the state, 4 the parent, 14 and 15 the user and system time in
// clock ticks. Empty when the process is gone.
inline std::string process_stat_field(pid_t pid, int field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto after_name = stat.rfind(')');  // the name in parentheses may hold anything
  if (after_name == std::string::npos || after_name + 2 > stat.size()) return {};
  std::istringstream rest(stat.substr(after_name + 2));
  std::string value;
  for (int i = 3; i <= field && rest >> value; ++i) {
  }
  return value;
}

inline long cpu_ticks(pid_t pid) {
  const std::string user = process_stat_field(pid, 14);
  const std::string system = process_stat_field(pid, 15);
  return user.empty() || system.empty() ? 0 : std::stol(user) + std::stol(system);
}

inline std::uint64_t bytes_read(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Gone, or a zombie that no longer computes and waits for its parent to reap it.
inline bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  return process_stat_field(pid, 3) == "Z";
}

template <class Condition>
bool within(std::chrono::steady_clock::duration patience, Condition condition) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// `pid` has computed `ticks` clock ticks in all: the request it was handed is that far under way.
inline bool computed(pid_t pid, long ticks, std::chrono::steady_clock::duration patience) {
  return within(patience, [&] { return cpu_ticks(pid) >= ticks; });
}

// `pid` has read `bytes` in all: during a load, that much of its model file.
inline bool has_read(pid_t pid, std::uint64_t bytes, std::chrono::steady_clock::duration patience) {
  return within(patience, [&] { return bytes_read(pid) >= bytes; });
}

// The children of `parent` that run `program`.
inline std::vector<pid_t> children_running(pid_t parent, const std::filesystem::path& program) {
  std::vector<pid_t> found;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (process_stat_field(pid, 4) != std::to_string(parent)) continue;
    std::error_code unreadable;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
    if (!unreadable && std::filesystem::equivalent(exe, program, unreadable)) found.push_back(pid);
  }
  return found;
}

}  // namespace orlix::stt::testing
