// Notes made up as the input of the benchmarks that read the notes table, stored through the project's
// migrations and triggers: a few hundred words each of a 5,000-word vocabulary chosen Zipf-like, a title and a
// summary, a 384-float embedding per note, 5 % of another owner (unless the set has one owner) and 3 %
// soft-deleted, all from a fixed seed. A file is generated once per version and reused; a reused file is
// brought to the current schema by the project's migrations, so that it never lags behind the code.
//   std::mt19937_64 rng(bench::kNotesSeed);
//   const auto vocabulary = bench::make_vocabulary(rng);
//   if (!bench::ensure_generated_notes(file, 10'000, "notes-10k-v1", vocabulary)) return 1;   // once per version
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace orlix::bench {

inline constexpr std::uint64_t kNotesSeed = 20260117;
inline constexpr const char* kNotesOwner = "bench-owner";

// 5,000 made-up words of one to four syllables, the same for the same generator state.
std::vector<std::string> make_vocabulary(std::mt19937_64& rng);

// Word ranks with probability about 1/rank, as in natural text.
class ZipfWords {
 public:
  explicit ZipfWords(const std::vector<std::string>& words) : words_(words) {
    std::vector<double> weights;
    for (std::size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }
  const std::string& next(std::mt19937_64& rng) { return words_[pick_(rng)]; }
  std::string text(std::mt19937_64& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += next(rng);
    }
    return out;
  }

 private:
  const std::vector<std::string>& words_;
  std::discrete_distribution<std::size_t> pick_;
};

// Who owns the generated notes: `owner`, and with `mixed` every 20th note another owner.
struct NoteOwners {
  std::string owner = kNotesOwner;
  bool mixed = true;
};

// Keeps `file` when it holds the notes of `version` (migrating it to the current schema); otherwise writes
// `count` notes into a new, migrated database there (minutes for 100,000). The version names the data, so a
// caller gives each count and owner mix a version of its own. False, after a message, when writing failed.
bool ensure_generated_notes(const std::filesystem::path& file, int count, const std::string& version,
                            const std::vector<std::string>& vocabulary, const NoteOwners& owners = {});

}  // namespace orlix::bench
