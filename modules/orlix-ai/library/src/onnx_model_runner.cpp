/*
 * Runs embedding and reranking models over batches of tokenised text. A runner gets the opened
 * graph and tokenizer from its ModelFileLoader and moves them into a model object, which owns them
 * from then on. Both kinds of model hand for_each_token_batch a function that builds one token
 * sequence and another that runs the session on a finished batch, checks the output's shape and
 * appends to a result list. A failing batch ends the call with its error, and the partial results
 * are dropped. The stop token given at load time also ends later runs.
 */
#include "orlix/ai/onnx/onnx_model_runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <numeric>

#include "model_file_loader.h"
#include "orlix/ai/model_catalogue.h"
#include "orlix/core/log.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/file_downloader.h"
#include "token_batch.h"
#include "token_batch_pipeline.h"

namespace orlix::ai::onnx {
namespace {

constexpr std::string_view kOnnxModelRunnerLogTarget = "orlix_ai::onnx";

std::size_t batch_size_or_default(std::optional<std::size_t> batch_size) {
  // An explicit zero is treated like an absent size, since a batch of no texts could never get
  // through the input.
  return batch_size && *batch_size > 0 ? *batch_size : kDefaultModelBatchSize;
}

class OnnxEmbeddingModel final : public EmbeddingModel {
 public:
  OnnxEmbeddingModel(LoadedFiles files, const ModelLoadOptions& options)
      : files_(std::move(files)), max_length_(options.max_length),
        output_(catalogue_entry(options.model).output_name), stop_(options.stop) {}

  Expected<std::vector<std::vector<float>>, std::string> embed(std::span<const std::string> texts,
                                                               std::optional<std::size_t> batch_size) override {
    std::vector<std::vector<float>> vectors;
    vectors.reserve(texts.size());
    const unsigned threads = Session::compute_threads();
    const auto sequence = [this](TokenIds ids) { return single_sequence(std::move(ids), max_length_); };
    const auto embed_batch = [&](std::span<const std::string> batch_texts,
                                 const TokenBatch& batch) -> std::optional<std::string> {
      log::debug(kOnnxModelRunnerLogTarget, "Embedding batch of {} texts", batch_texts.size());
      // Checked by name before running, so a graph whose output is called something else gives a
      // clear message instead of a runtime error.
      if (!files_.session->has_output(output_)) return fmt::format("Output does not contain '{}' key", output_);
      auto hidden = files_.session->run(model_inputs(*files_.session, batch), output_, stop_);
      // The stop is tested before the general failure, so the caller gets exactly
      // kModelRunStoppedText and not that text wrapped in "Failed to extract".
      if (!hidden && stop_.stop_requested()) return std::string(kModelRunStoppedText);
      if (!hidden) return fmt::format("Failed to extract {} tensor: {}", output_, hidden.error());
      const auto& shape = hidden->shape;
      // One hidden vector per token is expected: 2 texts padded to 7 tokens must give {2, 7,
      // width}. Pooling walks the output alongside the attention mask, so any other shape would
      // pair vectors with the wrong tokens.
      if (shape.size() != 3 || shape[0] != batch.input_ids.rows || shape[1] != batch.input_ids.columns) {
        return fmt::format("Failed to extract {} tensor: unexpected shape", output_);
      }
      // Pooling gives one vector per row, appended batch after batch, so the position in `vectors`
      // is what links a vector to its text.
      for (auto& v : mean_pool_normalised(*hidden, batch.attention_mask, threads)) vectors.push_back(std::move(v));
      return std::nullopt;
    };
    if (auto failure =
            for_each_token_batch(*files_.tokenizer, texts, batch_size_or_default(batch_size), threads, sequence,
                                 embed_batch)) {
      return std::move(*failure);
    }
    return vectors;
  }

 private:
  LoadedFiles files_;
  std::size_t max_length_;
  std::string output_;
  std::stop_token stop_;  // the load's: each batch's run ends on it
};

class OnnxRerankingModel final : public RerankingModel {
 public:
  OnnxRerankingModel(LoadedFiles files, const ModelLoadOptions& options)
      : files_(std::move(files)), max_length_(options.max_length),
        output_(catalogue_entry(options.model).output_name), stop_(options.stop) {}

  Expected<std::vector<RawRerankResult>, std::string> rerank(std::string_view query,
                                                             std::span<const std::string> documents,
                                                             bool return_documents,
                                                             std::optional<std::size_t> batch_size) override {
    // The query is encoded once and reused for each document's pair; if it fails, no document is
    // tokenised.
    auto query_ids = files_.tokenizer->encode(query);
    if (!query_ids) return "Failed to encode batch: " + query_ids.error();
    std::vector<float> scores;
    scores.reserve(documents.size());
    // Read by the tokenising threads at once; none of them changes it.
    const TokenIds& query_tokens = *query_ids;
    const auto sequence = [&](TokenIds ids) { return pair_sequence(query_tokens, std::move(ids), max_length_); };
    const auto score_batch = [&](std::span<const std::string> batch_documents,
                                 const TokenBatch& batch) -> std::optional<std::string> {
      log::debug(kOnnxModelRunnerLogTarget, "Scoring batch of {} pairs", batch_documents.size());
      if (batch.input_ids.rows == 0) return std::string("Tokenizer returned empty encodings");
      if (!files_.session->has_output(output_)) return fmt::format("Output does not contain '{}' key", output_);
      auto logits = files_.session->run(model_inputs(*files_.session, batch), output_, stop_);
      if (!logits && stop_.stop_requested()) return std::string(kModelRunStoppedText);
      if (!logits) return fmt::format("Failed to extract {} tensor: {}", output_, logits.error());
      const auto& shape = logits->shape;
      // A model may give one score per row as {rows} or as {rows, n}. A one-dimensional output
      // counts as one column; ranks 0 and above 2 are refused by the next test.
      const std::int64_t columns = shape.size() == 2 ? shape[1] : 1;
      if (shape.empty() || shape.size() > 2 || shape[0] != batch.input_ids.rows || columns < 1) {
        return fmt::format("Failed to extract {} tensor: unexpected shape", output_);
      }
      // Takes the first value of each row: with shape {3, 2} these are values 0, 2 and 4. Scores
      // are appended in document order, so scores[i] belongs to documents[i], which the sort below
      // relies on.
      for (std::int64_t r = 0; r < shape[0]; ++r) scores.push_back(logits->values[r * columns]);
      return std::nullopt;
    };
    if (auto failure = for_each_token_batch(*files_.tokenizer, documents, batch_size_or_default(batch_size),
                                            Session::compute_threads(), sequence, score_batch)) {
      return std::move(*failure);
    }
    // Sorts positions rather than scores, so each result can still name its document: scores {0.1,
    // 0.9, 0.9} give the order 1, 2, 0.
    std::vector<std::size_t> order(documents.size());
    std::iota(order.begin(), order.end(), 0);
    // By the total order of floats, so that a NaN score cannot break the sort; ties keep document order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return total_order_key(scores[a]) > total_order_key(scores[b]);
    });
    std::vector<RawRerankResult> results;
    results.reserve(order.size());
    for (const std::size_t i : order) {
      results.push_back({i, scores[i], return_documents ? std::optional<std::string>(documents[i]) : std::nullopt});
    }
    return results;
  }

 private:
  // IEEE 754 totalOrder as a signed integer: negative values reversed below positive ones.
  static std::int32_t total_order_key(float value) {
    // Positive floats already order correctly as integers, but negative ones run backwards, so
    // their lower 31 bits are flipped: 1.0 becomes 1065353216, -1.0 becomes -1065353217 and -2.0
    // becomes -1073741825. -0.0 maps to -1, just below +0.0. A NaN with a clear sign bit lands
    // above infinity and so sorts first; one with the sign bit set sorts last.
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
  }

  LoadedFiles files_;
  std::size_t max_length_;
  std::string output_;
  std::stop_token stop_;  // the load's: each batch's run ends on it
};

class OnnxModelRunner final : public ModelRunner {
 public:
  explicit OnnxModelRunner(ModelDownloads downloads) : files_(std::move(downloads)) {}

  Expected<std::unique_ptr<EmbeddingModel>, std::string> load_embedding_model(
      const ModelLoadOptions& options) override {
    auto files = files_.load(options);
    if (!files) return files.error();
    // The model copies the length limit, output name and stop token it needs, so `options` need
    // not outlive this call.
    return std::unique_ptr<EmbeddingModel>(std::make_unique<OnnxEmbeddingModel>(std::move(*files), options));
  }

  Expected<std::unique_ptr<RerankingModel>, std::string> load_reranking_model(
      const ModelLoadOptions& options) override {
    auto files = files_.load(options);
    if (!files) return files.error();
    return std::unique_ptr<RerankingModel>(std::make_unique<OnnxRerankingModel>(std::move(*files), options));
  }

 private:
  // One loader serves both kinds of model, so its per-model locks cover all loads made through
  // this runner.
  ModelFileLoader files_;
};

}  // namespace

std::shared_ptr<ModelRunner> make_onnx_model_runner(ModelDownloads downloads) {
  return std::make_shared<OnnxModelRunner>(std::move(downloads));
}

std::shared_ptr<ModelRunner> make_onnx_model_runner(std::string base_url) {
  auto files = std::make_shared<net::FileDownloader>(std::make_shared<net::CurlHttpClient>());
  return make_onnx_model_runner(ModelDownloads{.files = std::move(files), .base_url = std::move(base_url)});
}

std::shared_ptr<ModelRunner> onnx_model_runner() {
  // Built once, on the first call, and shared by later callers. Empty downloads mean a null
  // downloader, which sends load() down its cache-only path.
  static const auto runner = make_onnx_model_runner(ModelDownloads{});
  return runner;
}

}  // namespace orlix::ai::onnx
