// A benchmark over one generated WAV file whose every run is a child process of its own, so that the peak
// resident memory a run reports is its own. The program plays both parts:
//   bench-x <work dir> [rounds]             writes the input once below the work dir (kept for later runs),
//                                           starts `bench-x --run <side> <input>` for the project and the
//                                           baseline in turns, then prints the time and memory comparisons
//   bench-x --run project|baseline <input>  one run; prints "<seconds> <peak MiB>"
// Its main is then one call:
//   return bench::run_isolated_benchmark(argc, argv, {"x/input.wav", kInput, run_once, time, memory});
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "synthetic_wav.h"

namespace orlix::bench {

// One printed comparison: its name and goal; the unit is the benchmark's (ms for time, MiB for memory).
struct Figure {
  std::string name;
  std::string goal;
};

struct IsolatedBenchmark {
  // Below the work dir, e.g. "waveform/3h-16k-mono.wav"; its folder takes each run's output too.
  std::filesystem::path input_path;
  SyntheticWav input;
  // One run of `side` ("project" or "baseline") over the input, in the child: its wall time in seconds, or
  // nothing (after a message on standard error) when it failed or its result is wrong.
  std::function<std::optional<double>(const std::string& side, const std::filesystem::path& input)> run;
  Figure time;    // of the runs' wall times
  Figure memory;  // of their peak resident memory
  // Whether the runs' temporary files go into the input's folder rather than the machine's temporary folder.
  bool temporary_files_beside_input = false;
};

// The whole main of such a benchmark; its exit status (2 for a wrong command line, 1 when a run failed).
int run_isolated_benchmark(int argc, char** argv, const IsolatedBenchmark& benchmark);

}  // namespace orlix::bench
