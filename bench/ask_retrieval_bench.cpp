// Ask retrieval without the cloud at 10,000 notes: the Search skill's retrieve_notes (full-text hits, the
// search documents with their stored vectors, the question embedded by the stand-in model and scored against
// them, rank fusion, the local reranker off) against the full-text query alone (NoteRepository::search with
// the same limit), question by question in turns. Prints the p50 and p95 lines.
//   bench-ask-retrieval <model cache folder> <work dir> [rounds]
// The notes are those of generated_notes.h; the file is kept in the work dir for later runs.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ask/ask_models.h"
#include "ask/ask_ranking_models.h"
#include "ask/note_retrieval.h"
#include "bench_driver.h"
#include "bench_report.h"
#include "generated_notes.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/core/clock.h"
#include "orlix/db/database.h"
#include "orlix/db/repository/notes.h"

namespace {

using namespace orlix;

constexpr int kNotes = 10'000;
constexpr int kQuestions = 100;
constexpr const char* kDataVersion = "notes-10k-v1";

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<1>(argc, argv, "<model cache folder>");
  if (!args) return 2;
  const auto& [cache] = args->leading;
  setenv("ORLIX_EMBEDDING_CACHE_DIR", std::filesystem::absolute(cache).c_str(), 1);
  unsetenv("ORLIX_ENABLE_LOCAL_RERANKER");
  std::filesystem::create_directories(args->work_dir);
  const auto file = args->work_dir / "notes-10k.db";

  std::mt19937_64 rng(bench::kNotesSeed);
  const std::vector<std::string> vocabulary = bench::make_vocabulary(rng);
  if (!bench::ensure_generated_notes(file, kNotes, kDataVersion, vocabulary)) return 1;
  bench::ZipfWords words(vocabulary);
  std::vector<std::string> questions;
  for (int i = 0; i < kQuestions; ++i) questions.push_back(words.text(rng, 2 + static_cast<int>(rng() % 4)));

  auto pool = db::connect(file.string());
  if (!pool) return std::fprintf(stderr, "connect: %s\n", pool.error().to_string().c_str()), 1;
  const auto models = ask::ask_ranking_models(
      std::make_shared<ask::AskModels>(ai::onnx::onnx_model_runner()));
  const ask::NoteRetrievalContext context{
      .db = **pool, .models = models, .owner_key = bench::kNotesOwner, .now = time::system_clock().now()};
  const ask::MemorySkill search;
  const db::NoteRepository repository;

  const auto retrieve = [&](const std::string& question) {
    auto kept = ask::retrieve_notes(context, search, question, std::nullopt);
    if (!kept) std::fprintf(stderr, "bench-ask-retrieval: %s\n", kept.error().text().c_str());
    return static_cast<bool>(kept);
  };
  const auto full_text = [&](const std::string& question) {
    auto lease = (*pool)->acquire();
    if (!lease) return false;
    auto hits = repository.search(**lease, bench::kNotesOwner, question, std::nullopt,
                                  static_cast<std::int64_t>(ask::kFullTextHits), 0);
    if (!hits) std::fprintf(stderr, "bench-ask-retrieval: %s\n", hits.error().to_string().c_str());
    return static_cast<bool>(hits);
  };
  // Warm both (the embedder loads on the first retrieval; pages and statement caches) before timing.
  for (int i = 0; i < 10; ++i) {
    if (!retrieve(questions[i]) || !full_text(questions[i])) return 1;
  }

  std::vector<double> p50[2], p95[2];  // [0] project, [1] baseline
  for (int r = 0; r < args->rounds; ++r) {
    std::vector<double> ms[2];
    for (int q = 0; q < kQuestions; ++q) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool project_turn = (turn == 0) == ((q + r) % 2 == 0);
        const double start = bench::now_seconds();
        if (!(project_turn ? retrieve(questions[q]) : full_text(questions[q]))) return 1;
        ms[project_turn ? 0 : 1].push_back((bench::now_seconds() - start) * 1000);
      }
    }
    for (int side = 0; side < 2; ++side) {
      p50[side].push_back(bench::percentile(ms[side], 0.50));
      p95[side].push_back(bench::percentile(ms[side], 0.95));
    }
  }
  bench::print_comparison({.name = "Ask retrieval p50 (10k notes, no cloud)", .unit = "ms", .goal = "<= 3x"}, p50[0],
                          p50[1]);
  bench::print_comparison({.name = "Ask retrieval p95 (10k notes, no cloud)", .unit = "ms", .goal = "<= 3x"}, p95[0],
                          p95[1]);
  return 0;
}
