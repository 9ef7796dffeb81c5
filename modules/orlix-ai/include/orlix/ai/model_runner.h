// The model runner under the local embedder and reranker: it finds a model's files in the cache folder, loads
// them, tokenises texts and runs the model. The ONNX Runtime implementation is onnx_model_runner() (target
// orlix-ai-onnx, linked only by the executables and the tests that run real models); the tests of everything
// above it use an in-memory runner (orlix/ai/testing/fake_model_runner.h).
//   auto model = runner.load_embedding_model({.model = TextModel::MultilingualE5Small, .cache_dir = dir});
//   auto vectors = (*model)->embed(texts, std::nullopt);
// Failures are plain messages: the embedder and reranker put them inside their own error texts.
// A runner and the models it loads may be used from any thread; one loaded model runs one call at a time
// (its callers hold their model lock). A load's stop token ends its downloads, and the model keeps it: once it
// is requested, the model's calls fail with kModelRunStoppedText, a call in progress within its current batch.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"

namespace orlix::ai {

enum class TextModel { MultilingualE5Small, BgeRerankerV2M3 };

struct ModelLoadOptions {
  TextModel model = TextModel::MultilingualE5Small;
  std::filesystem::path cache_dir;
  std::size_t max_length = 512;  // tokens, the special tokens included; longer inputs are truncated
  bool show_download_progress = true;
  // Requested when the caller gives up on the model (the application ends): see the top of this file.
  std::stop_token stop;
};

// What a call of a model whose load's stop token was requested answers.
inline constexpr std::string_view kModelRunStoppedText = "Model run stopped";

// One document's raw relevance score; `document` only when the caller asked for the texts back.
struct RawRerankResult {
  std::size_t index = 0;
  float score = 0.0f;
  std::optional<std::string> document;
};

// When no batch size is given, texts (or query-document pairs) go to the model 256 at a time.
inline constexpr std::size_t kDefaultModelBatchSize = 256;

class EmbeddingModel {
 public:
  virtual ~EmbeddingModel() = default;
  // One unit-length vector per text, in input order; an empty list gives an empty result.
  virtual Expected<std::vector<std::vector<float>>, std::string> embed(std::span<const std::string> texts,
                                                                       std::optional<std::size_t> batch_size) = 0;
};

class RerankingModel {
 public:
  virtual ~RerankingModel() = default;
  // One raw score per document, highest first; equal scores keep document order. No partial result.
  virtual Expected<std::vector<RawRerankResult>, std::string> rerank(std::string_view query,
                                                                     std::span<const std::string> documents,
                                                                     bool return_documents,
                                                                     std::optional<std::size_t> batch_size) = 0;
};

class ModelRunner {
 public:
  virtual ~ModelRunner() = default;
  virtual Expected<std::unique_ptr<EmbeddingModel>, std::string> load_embedding_model(
      const ModelLoadOptions& options) = 0;
  virtual Expected<std::unique_ptr<RerankingModel>, std::string> load_reranking_model(
      const ModelLoadOptions& options) = 0;
};

}  // namespace orlix::ai
