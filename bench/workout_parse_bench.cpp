// The workout parser over one long word and over one long hyphen chain ("a-a-a-…"), as a dictation mishap or a
// pasted text may give them: the time per KiB of parsing 64 KiB beside that of 1 KiB (parsed 64 times, the same
// amount of text). The parser's patterns read a text in linear time, so the two stay close; a pattern that tries
// the text again from every start position, or from every word of the chain, makes the long text's time per KiB
// grow with its length (some 60 times here).
//   bench-workout-parse <work dir> [rounds]
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/fitness/parser.h"
#include "orlix/fitness/seed.h"

namespace {

using namespace orlix;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kLongKiB = 64;

// `kib` KiB of lower-case letters without a space: one word the parser cannot name.
std::string word_of(std::size_t kib) {
  std::string word(kib * kKiB, 'a');
  for (std::size_t i = 0; i < word.size(); ++i) word[i] = static_cast<char>('a' + (i * 7) % 26);
  return word;
}

// `kib` KiB of one-letter words joined by hyphens: "a-a-a-…", one chain the parser cannot name.
std::string hyphen_chain_of(std::size_t kib) {
  std::string chain;
  while (chain.size() < kib * kKiB) chain += "a-";
  return chain;
}

// Seconds per KiB of parsing `text` `times` times; negative when a parse names something.
double seconds_per_kib(const fitness::WorkoutParser& parser, const std::string& text, std::size_t times) {
  const double start = bench::now_seconds();
  std::size_t records = 0;
  for (std::size_t i = 0; i < times; ++i) records += parser.parse(text).size();
  const double elapsed = bench::now_seconds() - start;
  return records == 0 ? elapsed / static_cast<double>(times * text.size() / kKiB) : -1;
}

// Compares the 64 KiB text with the 1 KiB one, made by `text_of`, in turns; false when a parse names something.
bool compare(const fitness::WorkoutParser& parser, int rounds, std::string (*text_of)(std::size_t), const char* name) {
  const std::string long_text = text_of(kLongKiB);
  const std::string short_text = text_of(1);
  std::vector<double> time[2];  // [0] project: the 64 KiB text, [1] baseline: the 1 KiB text
  const bool completed = bench::take_turns(rounds, [&](bool project_turn, int) {
    const double t =
        project_turn ? seconds_per_kib(parser, long_text, 1) : seconds_per_kib(parser, short_text, kLongKiB);
    if (t < 0) return std::fprintf(stderr, "bench-workout-parse: the text named an exercise\n"), false;
    time[project_turn ? 0 : 1].push_back(t * 1e6);
    return true;
  });
  if (!completed) return false;
  bench::print_comparison({.name = name, .unit = "us/KiB", .goal = "<= 2x"}, time[0], time[1]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments(argc, argv);
  if (!args) return 2;
  const auto parser = fitness::WorkoutParser::with_exercises(fitness::seed::get_exercises());
  const bool measured =
      compare(parser, args->rounds, word_of, "workout parse of one 64 KiB word beside a 1 KiB word, per KiB") &&
      compare(parser, args->rounds, hyphen_chain_of,
              "workout parse of one 64 KiB hyphen chain beside a 1 KiB chain, per KiB");
  return measured ? 0 : 1;
}
