/*
 * Checks a benchmark's command line, prepares its folders and alternates project and baseline
 * runs, stopping at the first failure; only the per-request variant does its own timing, while
 * take_turns leaves measuring to its callback.
 */
#include "bench_driver.h"

#include <cstdio>

#include "bench_report.h"

namespace orlix::bench {

std::string program_name(char** argv) { return std::filesystem::path(argv[0]).filename().string(); }

bool has_arguments(int argc, char** argv, std::size_t leading, const std::string& leading_usage) {
  // argc also counts the program name: with one leading argument, argc must be at least 3.
  if (argc > static_cast<int>(leading) + 1) return true;
  const std::string before = leading_usage.empty() ? "" : " " + leading_usage;
  std::fprintf(stderr, "usage: %s%s <work dir> [rounds]\n", program_name(argv).c_str(), before.c_str());
  return false;
}

bool take_turns(int rounds, const std::function<bool(bool project_turn, int round)>& run) {
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      // In round 1, turn 0 compares true with false, so the baseline goes first.
      if (!run((turn == 0) == (r % 2 == 0), r)) return false;
    }
  }
  return true;
}

bool take_request_turns(int count, int round, const std::function<bool(int)>& project,
                        const std::function<bool(int)>& baseline, RoundMedians& medians) {
  std::vector<double> p, b;
  for (int i = 0; i < count; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      // Adding the round flips each request's order between rounds: request 0 starts with the
      // project in round 0, the baseline in round 1.
      const bool project_turn = (turn == 0) == ((i + round) % 2 == 0);
      const double start = now_seconds();
      if (!(project_turn ? project(i) : baseline(i))) return false;
      (project_turn ? p : b).push_back((now_seconds() - start) * 1000);
    }
  }
  // Reached only when every request succeeded, so a failed round adds to neither side.
  medians.project.push_back(percentile(p, 0.5));
  medians.baseline.push_back(percentile(b, 0.5));
  return true;
}

std::filesystem::path fresh_folder(const std::filesystem::path& work_dir, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::absolute(work_dir) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace orlix::bench
