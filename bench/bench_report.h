// The one way every benchmark states its result: the project's figure beside its baseline's, both measured
// in the same run, and their ratio. Machines are shared and noisy, so a figure is the median of several
// interleaved runs with their minimum and maximum; only the ratio of medians is read as a verdict.
//   std::vector<double> project, baseline;   // one value per run, taken in turns
//   print_comparison({.name = "note search p50", .unit = "ms", .goal = "<= 1.2x"}, project, baseline);
#pragma once

#include <string>
#include <vector>

namespace orlix::bench {

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

// Median (the mean of the middle two for an even count), minimum and maximum; zeros for no values.
Spread spread_of(std::vector<double> values);

// The value below which `fraction` (0 to 1) of `values` lie, by the nearest-rank rule.
double percentile(std::vector<double> values, double fraction);

struct Comparison {
  std::string name;  // the hot path, e.g. "note search p95"
  std::string unit;  // of both figures, e.g. "ms", "Minstr/s"
  std::string goal;  // how the ratio is judged, e.g. "<= 1.2x"; printed as given
  // The ratio printed is project / baseline; with `invert` it is baseline / project, for figures where the
  // baseline's time stands for a speed (a faster project gives a larger ratio).
  bool invert = false;
};

// One line: name, project median [min-max], baseline median [min-max], ratio of medians, goal.
void print_comparison(const Comparison& what, const std::vector<double>& project,
                      const std::vector<double>& baseline);

// Monotonic time in seconds.
double now_seconds();

}  // namespace orlix::bench
