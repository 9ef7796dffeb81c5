/*
 * Reduces repeated measurements to sorted statistics and prints two sets of them as one line with
 * the ratio of their medians.
 */
#include "bench_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace orlix::bench {

Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Sorted 1, 2, 3, 4 has n = 4, so the median is (2 + 3) / 2 = 2.5.
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1: ten values at 0.95 give ceil(9.5) = 10, index 9. The clamp lifts the
  // rank 0 of fraction 0 to the smallest value.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void print_comparison(const Comparison& what, const std::vector<double>& project,
                      const std::vector<double>& baseline) {
  const Spread p = spread_of(project);
  const Spread b = spread_of(baseline);
  double ratio = 0;
  // The guard tests whichever median is the divisor; when it is not positive the ratio stays 0.
  if (what.invert ? p.median > 0 : b.median > 0) ratio = what.invert ? b.median / p.median : p.median / b.median;
  std::printf("%-38s project %10.3f %-9s [%.3f-%.3f]  baseline %10.3f [%.3f-%.3f]  ratio %6.2fx  goal %s  (n=%zu/%zu)\n",
              what.name.c_str(), p.median, what.unit.c_str(), p.min, p.max, b.median, b.min, b.max, ratio,
              what.goal.c_str(), project.size(), baseline.size());
  std::fflush(stdout);
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orlix::bench
