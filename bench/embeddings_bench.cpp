// Embeddings: 1,000 note texts (about 150 words each) through the embedder's passage batches (tokenising,
// padding, the ONNX Runtime session behind the model runner, mean pooling and normalising) on the stand-in
// embedding model, against a raw ONNX Runtime session on the same graph with the product's session settings
// (library/src/session_settings.h) fed the same token ids in the same batches (tokenised once, before any run),
// its hidden states mean-pooled and normalised in a plain loop into the very vectors the embedder returns
// (checked before anything is timed). The bare session, its hidden states only read, is a row of its own for
// information. Runs take turns; the figures are the wall time of all the texts, and the peak resident memory of one embedding call in a child process of its
// own: the project's beside the raw session's at 1,000 texts, and the project's at 4,000 beside its own at
// 1,000, which must stay flat (only the texts and their vectors may grow with the count, a few MiB).
//   bench-embeddings <model cache folder> <work dir> [rounds]
//   bench-embeddings --memory project|baseline <count> <model cache folder>   (one run; prints "<peak MiB>")
// The cache folder holds the stand-in models as the build writes them (multilingual-e5-small/...).
#include <onnxruntime_c_api.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "orlix/ai/embedder.h"
#include "orlix/ai/model_runner.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "ort_library.h"
#include "sentencepiece_tokenizer.h"
#include "session_settings.h"
#include "token_batch.h"

namespace {

using namespace orlix;

constexpr int kTexts = 1000;
constexpr int kManyTexts = 4000;
constexpr int kWordsPerText = 150;
constexpr std::size_t kMaxLength = 512;

std::vector<std::string> note_texts(int count) {
  const std::vector<std::string> words = {"réunion", "budget", "projet", "équipe", "client", "semaine", "demain",
                                          "rapport", "marketing", "livraison", "meeting", "deadline", "review",
                                          "priorité", "tâche", "appel", "données", "serveur", "design", "contrat"};
  std::mt19937 rng(76);
  std::vector<std::string> texts;
  for (int t = 0; t < count; ++t) {
    std::string text;
    for (int w = 0; w < kWordsPerText; ++w) text += words[rng() % words.size()] + (w % 12 == 11 ? ". " : " ");
    texts.push_back(std::move(text));
  }
  return texts;
}

// Takes ownership of a status; false (after a message) when it is a failure.
bool ok(const OrtApi* api, OrtStatus* status) {
  if (status == nullptr) return true;
  std::fprintf(stderr, "bench-embeddings: %s\n", api->GetErrorMessage(status));
  api->ReleaseStatus(status);
  return false;
}

// The floor: one session set up as the product's, three int64 tensors over the batch's own buffers, one run,
// the output's data read.
class RawSession {
 public:
  RawSession(const OrtApi* api, const std::filesystem::path& model) : api_(api) {
    OrtSessionOptions* options = nullptr;
    // The product's settings and arena: in the timing run the environment is the embedder's own (the process
    // has one), whose arena this registers again with the same settings.
    ok_ = ok(api_, api_->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "bench", &env_)) &&
          ok(api_, ai::onnx::share_cpu_arena(*api_, env_)) && ok(api_, api_->CreateSessionOptions(&options)) &&
          ok(api_, ai::onnx::apply_session_settings(
                       *api_, options, static_cast<int>(ai::onnx::Session::compute_threads()))) &&
          ok(api_, api_->CreateSession(env_, model.c_str(), options, &session_)) &&
          ok(api_, api_->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory_));
    if (options != nullptr) api_->ReleaseSessionOptions(options);
  }
  ~RawSession() {
    if (memory_ != nullptr) api_->ReleaseMemoryInfo(memory_);
    if (session_ != nullptr) api_->ReleaseSession(session_);
    if (env_ != nullptr) api_->ReleaseEnv(env_);
  }
  bool ready() const { return ok_; }

  // One batch; with `vectors`, each row's mean over its kept positions, divided by its norm, appended there.
  bool run(ai::onnx::TokenBatch& batch, double& checksum, std::vector<std::vector<float>>* vectors = nullptr) {
    ai::onnx::Int64Matrix* matrices[] = {&batch.input_ids, &batch.attention_mask, &batch.token_type_ids};
    const char* input_names[] = {"input_ids", "attention_mask", "token_type_ids"};
    OrtValue* inputs[3] = {};
    bool good = true;
    for (int i = 0; i < 3 && good; ++i) {
      const std::int64_t shape[2] = {matrices[i]->rows, matrices[i]->columns};
      good = ok(api_, api_->CreateTensorWithDataAsOrtValue(memory_, matrices[i]->values.data(),
                                                           matrices[i]->values.size() * sizeof(std::int64_t), shape,
                                                           2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &inputs[i]));
    }
    const char* output_names[] = {"last_hidden_state"};
    OrtValue* output = nullptr;
    good = good && ok(api_, api_->Run(session_, nullptr, input_names, inputs, 3, output_names, 1, &output));
    float* data = nullptr;
    good = good && ok(api_, api_->GetTensorMutableData(output, reinterpret_cast<void**>(&data)));
    if (good) checksum += data[0];
    if (good && vectors != nullptr) good = pool(output, data, batch.attention_mask, *vectors);
    if (output != nullptr) api_->ReleaseValue(output);
    for (OrtValue* value : inputs) {
      if (value != nullptr) api_->ReleaseValue(value);
    }
    return good;
  }

 private:
  const OrtApi* api_;
  OrtEnv* env_ = nullptr;
  OrtSession* session_ = nullptr;
  OrtMemoryInfo* memory_ = nullptr;
  bool ok_ = false;

  // The plain loop: positions in order, float sums, the same guards against a row without kept positions.
  bool pool(OrtValue* output, const float* hidden, const ai::onnx::Int64Matrix& mask,
            std::vector<std::vector<float>>& vectors) {
    OrtTensorTypeAndShapeInfo* info = nullptr;
    if (!ok(api_, api_->GetTensorTypeAndShape(output, &info))) return false;
    std::int64_t shape[3] = {};
    std::size_t dimensions = 0;
    const bool good = ok(api_, api_->GetDimensionsCount(info, &dimensions)) && dimensions == 3 &&
                      ok(api_, api_->GetDimensions(info, shape, 3));
    api_->ReleaseTensorTypeAndShapeInfo(info);
    if (!good) return false;
    const auto width = static_cast<std::size_t>(shape[2]);
    for (std::int64_t r = 0; r < mask.rows; ++r) {
      std::vector<float> v(width, 0.0f);
      float kept = 0.0f;
      for (std::int64_t c = 0; c < mask.columns; ++c) {
        if (mask.values[r * mask.columns + c] != 1) continue;
        kept += 1.0f;
        const float* at = hidden + (r * mask.columns + c) * static_cast<std::int64_t>(width);
        for (std::size_t i = 0; i < width; ++i) v[i] += at[i];
      }
      float squares = 0.0f;
      for (float& x : v) {
        x /= std::max(kept, 1e-9f);
        squares += x * x;
      }
      const float norm = std::sqrt(squares) + 1e-12f;
      for (float& x : v) x /= norm;
      vectors.push_back(std::move(v));
    }
    return true;
  }
};

// The baseline's batches: the same ids the embedder makes of "passage: " + text, in its batch size.
std::optional<std::vector<ai::onnx::TokenBatch>> token_batches(const std::filesystem::path& model_folder,
                                                               const std::vector<std::string>& texts) {
  auto tokenizer = ai::onnx::SentencePieceTokenizer::open(model_folder / "sentencepiece.bpe.model");
  if (!tokenizer) return std::fprintf(stderr, "bench-embeddings: %s\n", tokenizer.error().c_str()), std::nullopt;
  std::vector<ai::onnx::TokenBatch> batches;
  for (std::size_t start = 0; start < texts.size(); start += ai::kDefaultModelBatchSize) {
    std::vector<ai::onnx::TokenIds> sequences;
    for (std::size_t i = start; i < std::min(texts.size(), start + ai::kDefaultModelBatchSize); ++i) {
      auto ids = (*tokenizer)->encode(std::string(ai::kPassagePrefix) + texts[i]);
      if (!ids) return std::fprintf(stderr, "bench-embeddings: %s\n", ids.error().c_str()), std::nullopt;
      sequences.push_back(ai::onnx::single_sequence(std::move(*ids), kMaxLength));
    }
    batches.push_back(ai::onnx::pad_batch(sequences));
  }
  return batches;
}

// The embedder's model cache: the folder given (its stand-in model in "multilingual-e5-small").
std::filesystem::path use_model_cache(const std::string& cache) {
  setenv("ORLIX_EMBEDDING_CACHE_DIR", std::filesystem::absolute(cache).c_str(), 1);
  return std::filesystem::absolute(cache) / "multilingual-e5-small";
}

// The raw session on the folder's model; null (after a message) when ONNX Runtime or the session fails.
std::unique_ptr<RawSession> open_raw_session(const std::filesystem::path& model_folder) {
  auto api = ai::onnx::load_ort_api(ai::onnx::ort_library_file());
  if (!api) return std::fprintf(stderr, "bench-embeddings: %s\n", api.error().c_str()), nullptr;
  auto raw = std::make_unique<RawSession>(*api, model_folder / "model.onnx");
  if (!raw->ready()) return nullptr;
  return raw;
}

// One side's embedding of `count` texts, in a process of its own; prints its peak resident memory.
int run_memory_child(const std::string& side, int count, const std::string& cache) {
  const auto model_folder = use_model_cache(cache);
  const std::vector<std::string> texts = note_texts(count);
  double checksum = 0;
  if (side == "project") {
    auto embedder = ai::Embedder::create(*ai::onnx::onnx_model_runner());
    if (!embedder) return std::fprintf(stderr, "bench-embeddings: %s\n", embedder.error().to_string().c_str()), 1;
    auto vectors = (*embedder)->embed_passages_batch_sync(texts);
    if (!vectors || vectors->size() != texts.size()) return std::fprintf(stderr, "bench-embeddings: failed\n"), 1;
  } else {
    auto batches = token_batches(model_folder, texts);
    if (!batches) return 1;
    auto raw = open_raw_session(model_folder);
    if (!raw) return 1;
    for (auto& batch : *batches) {
      if (!raw->run(batch, checksum)) return 1;
    }
  }
  std::printf("%.1f\n", bench::own_peak_resident_mib());
  return 0;
}

// Peak memory of one call of `side` over `count` texts, from a child run; nothing when it failed.
std::optional<double> child_peak_mib(const std::filesystem::path& work_dir, const std::string& cache,
                                     const std::string& side, int count) {
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto out = std::filesystem::absolute(work_dir) / ("embeddings-" + side + "-" + std::to_string(count) + ".out");
  std::filesystem::remove(out);
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  double mib = 0;
  if (bench::run_to_end({self, "--memory", side, std::to_string(count), cache}, env, out) != 0 ||
      std::sscanf(bench::read_from(out).c_str(), "%lf", &mib) != 1) {
    std::fprintf(stderr, "bench-embeddings: the %s run over %d texts failed; see %s\n", side.c_str(), count,
                 out.c_str());
    return std::nullopt;
  }
  return mib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--memory") return run_memory_child(argv[2], std::atoi(argv[3]), argv[4]);
  const auto args = bench::parse_arguments<1>(argc, argv, "<model cache folder>");
  if (!args) return 2;
  const auto& [cache] = args->leading;
  const std::filesystem::path model_folder = use_model_cache(cache);
  const std::vector<std::string> texts = note_texts(kTexts);

  auto embedder = ai::Embedder::create(*ai::onnx::onnx_model_runner());
  if (!embedder) return std::fprintf(stderr, "bench-embeddings: %s\n", embedder.error().to_string().c_str()), 1;
  auto batches = token_batches(model_folder, texts);
  if (!batches) return 1;
  auto raw = open_raw_session(model_folder);
  if (!raw) return 1;

  double checksum = 0;
  // The pooled baseline must give the embedder's own vectors, or it would not be doing the same work.
  {
    auto vectors = (*embedder)->embed_passages_batch_sync(texts);
    std::vector<std::vector<float>> pooled;
    for (auto& batch : *batches) {
      if (!raw->run(batch, checksum, &pooled)) return 1;
    }
    if (!vectors || vectors->size() != pooled.size()) return std::fprintf(stderr, "bench-embeddings: counts differ\n"), 1;
    for (std::size_t i = 0; i < pooled.size(); ++i) {
      if ((*vectors)[i] != pooled[i]) {
        return std::fprintf(stderr, "bench-embeddings: the pooled baseline's vector %zu differs from the embedder's\n", i), 1;
      }
    }
  }
  std::vector<double> time[3];  // [0] project, [1] session and pooling loop, [2] bare session
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int round) {
    if (project_turn) {
      const double start = bench::now_seconds();
      auto vectors = (*embedder)->embed_passages_batch_sync(texts);
      if (!vectors || vectors->size() != texts.size()) {
        std::fprintf(stderr, "bench-embeddings: %s\n", vectors ? "wrong count" : vectors.error().to_string().c_str());
        return false;
      }
      time[0].push_back((bench::now_seconds() - start) * 1000);
      checksum += (*vectors)[0][0];
      return true;
    }
    // The two baselines, in an order that alternates too.
    for (int side = 0; side < 2; ++side) {
      const bool pooling = (side == 0) == (round % 2 == 0);
      std::vector<std::vector<float>> pooled;
      const double start = bench::now_seconds();
      for (auto& batch : *batches) {
        if (!raw->run(batch, checksum, pooling ? &pooled : nullptr)) return false;
      }
      time[pooling ? 1 : 2].push_back((bench::now_seconds() - start) * 1000);
    }
    return true;
  });
  if (!completed) return 1;
  std::fprintf(stderr, "bench-embeddings: checksum %g\n", checksum);

  // Memory: the project at both counts and the raw session at the smaller one, one child each, in turns.
  std::vector<double> project_mib, baseline_mib, project_many_mib;
  const bool measured = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    if (!project_turn) {
      const auto mib = child_peak_mib(args->work_dir, cache, "baseline", kTexts);
      if (mib) baseline_mib.push_back(*mib);
      return mib.has_value();
    }
    const auto few = child_peak_mib(args->work_dir, cache, "project", kTexts);
    const auto many = few ? child_peak_mib(args->work_dir, cache, "project", kManyTexts) : std::nullopt;
    if (!many) return false;
    project_mib.push_back(*few);
    project_many_mib.push_back(*many);
    return true;
  });
  if (!measured) return 1;
  bench::print_comparison({.name = "embed 1,000 note texts (stand-in model)", .unit = "ms", .goal = "<= 1.1x"},
                          time[0], time[1]);
  bench::print_comparison({.name = "embed 1,000 texts beside the bare session", .unit = "ms", .goal = "reported"},
                          time[0], time[2]);
  bench::print_comparison({.name = "embed 1,000 note texts, peak memory", .unit = "MiB", .goal = "reported"},
                          project_mib, baseline_mib);
  bench::print_comparison({.name = "embed peak memory 4,000 / 1,000 texts", .unit = "MiB", .goal = "<= 1.1x (flat)"},
                          project_many_mib, project_mib);
  return 0;
}
