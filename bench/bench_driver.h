// How a measuring benchmark's main is driven: its command line, and the runs of the project and of the
// baseline taken in turns, so that load on the machine hits both alike.
//   const auto args = bench::parse_arguments<1>(argc, argv, "<program>");   // <program> <work dir> [rounds]
//   if (!args) return 2;
//   const auto& [program] = args->leading;
//   take_turns(args->rounds, [&](bool project_turn, int round) { ...; return succeeded; });
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orlix::bench {

template <std::size_t Leading>
struct Arguments {
  std::array<std::string, Leading> leading;  // what comes before the work dir, e.g. the programs to start
  std::filesystem::path work_dir;            // as given
  int rounds = 5;
};

// The program's name: the file name it was started by, for its messages.
std::string program_name(char** argv);

// Whether `argv` holds `leading` arguments and the work dir; when not, prints
// "usage: <program> <leading_usage> <work dir> [rounds]" on standard error.
bool has_arguments(int argc, char** argv, std::size_t leading, const std::string& leading_usage);

// `Leading` arguments (shown as `leading_usage` in the usage line), the work dir, then optionally the number of
// rounds (5 when absent); nothing, after the usage line, when an argument is missing.
template <std::size_t Leading = 0>
std::optional<Arguments<Leading>> parse_arguments(int argc, char** argv, const std::string& leading_usage = "") {
  if (!has_arguments(argc, argv, Leading, leading_usage)) return std::nullopt;
  Arguments<Leading> args;
  for (std::size_t i = 0; i < Leading; ++i) args.leading[i] = argv[i + 1];
  args.work_dir = argv[Leading + 1];
  if (argc > static_cast<int>(Leading) + 2) args.rounds = std::atoi(argv[Leading + 2]);
  return args;
}

// `rounds` rounds of one project run and one baseline run: the project first in even rounds and last in odd
// ones, so that neither side always finds the machine as the other left it. Stops at the first run that
// returns false, and then returns false itself.
bool take_turns(int rounds, const std::function<bool(bool project_turn, int round)>& run);

// The figures of requests timed one by one: per side, the median of each round.
struct RoundMedians {
  std::vector<double> project, baseline;  // ms
};

// Round `round` of `count` requests of each side, taking turns (which side goes first alternates from request
// to request and from round to round); each call gets the request's index and returns false on failure. Adds
// the round's median of each side to `medians`; false at the first failed request.
bool take_request_turns(int count, int round, const std::function<bool(int)>& project,
                        const std::function<bool(int)>& baseline, RoundMedians& medians);

// <work dir>/<name> as an absolute path, emptied of what an earlier run left there.
std::filesystem::path fresh_folder(const std::filesystem::path& work_dir, const std::string& name);

}  // namespace orlix::bench
