/*
 * Compares a project and a baseline implementation by running each in a fresh process, so that one
 * side's peak memory cannot show up in the other's. The same program plays both parts: the parent
 * prepares the input and starts itself again with --run, and the child prints its figures to a
 * file that the parent reads back.
 */
#include "isolated_runs.h"

#include <cstdio>
#include <map>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"

namespace orlix::bench {

namespace {

int run_in_child(const IsolatedBenchmark& benchmark, const std::string& side, const std::filesystem::path& input) {
  const std::optional<double> seconds = benchmark.run(side, input);
  if (!seconds) return 1;
  // The parent parses exactly these two numbers, seconds then MiB, as in "1.234567 85.3". The peak
  // is read after the run, so it includes it.
  std::printf("%.6f %.1f\n", *seconds, own_peak_resident_mib());
  return 0;
}

}  // namespace

int run_isolated_benchmark(int argc, char** argv, const IsolatedBenchmark& benchmark) {
  // Checked before the ordinary arguments are parsed, because a child's command line has a
  // different form.
  if (argc == 4 && std::string(argv[1]) == "--run") return run_in_child(benchmark, argv[2], argv[3]);
  const auto args = parse_arguments(argc, argv);
  if (!args) return 2;
  const std::string program = program_name(argv);
  const auto input = std::filesystem::absolute(args->work_dir) / benchmark.input_path;
  const auto dir = input.parent_path();
  std::filesystem::create_directories(dir);
  // An existing input is reused as it is, so changed audio settings need a new input path to take
  // effect.
  if (!std::filesystem::exists(input) && !write_synthetic_wav(input, benchmark.input)) {
    return std::fprintf(stderr, "%s: cannot write %s\n", program.c_str(), input.c_str()), 1;
  }

  // The link gives the running executable's full path, whichever way argv[0] was written.
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  if (benchmark.temporary_files_beside_input) env["TMPDIR"] = dir.string();
  std::vector<double> project_ms, baseline_ms, project_mib, baseline_mib;
  const bool completed = take_turns(args->rounds, [&](bool project_turn, int round) {
    const std::string side = project_turn ? "project" : "baseline";
    const auto out = dir / (side + "-" + std::to_string(round) + ".out");  // the child appends to its output file
    std::filesystem::remove(out);
    if (run_to_end({self, "--run", side, input.string()}, env, out) != 0) {
      std::fprintf(stderr, "%s: the %s run failed; see %s\n", program.c_str(), side.c_str(), out.c_str());
      return false;
    }
    double seconds = 0, mib = 0;
    if (std::sscanf(read_from(out).c_str(), "%lf %lf", &seconds, &mib) != 2) {
      std::fprintf(stderr, "%s: no figures in %s\n", program.c_str(), out.c_str());
      return false;
    }
    (project_turn ? project_ms : baseline_ms).push_back(seconds * 1000);
    (project_turn ? project_mib : baseline_mib).push_back(mib);
    return true;
  });
  if (!completed) return 1;
  print_comparison({.name = benchmark.time.name, .unit = "ms", .goal = benchmark.time.goal}, project_ms, baseline_ms);
  print_comparison({.name = benchmark.memory.name, .unit = "MiB", .goal = benchmark.memory.goal}, project_mib,
                   baseline_mib);
  return 0;
}

}  // namespace orlix::bench
