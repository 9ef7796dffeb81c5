// Prints one comparison line for figures measured elsewhere (by run.sh, e.g. callgrind's counts):
//   bench-compare <name> <unit> <goal> <project values...> -- <baseline values...>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench-compare <name> <unit> <goal> <project values...> -- <baseline values...>\n");
    return 2;
  }
  std::vector<double> project, baseline;
  bool after_separator = false;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      after_separator = true;
      continue;
    }
    (after_separator ? baseline : project).push_back(std::strtod(arg.c_str(), nullptr));
  }
  if (project.empty() || baseline.empty()) return std::fprintf(stderr, "bench-compare: no values\n"), 2;
  orlix::bench::print_comparison({.name = argv[1], .unit = argv[2], .goal = argv[3]}, project, baseline);
  return 0;
}
