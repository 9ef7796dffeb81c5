// The local text embedder: texts become 384-value unit vectors with the multilingual E5 small model, on this
// machine. Questions are embedded behind kQueryPrefix, stored texts behind kPassagePrefix.
//   auto embedder = Embedder::create(runner);                       // slow: loads the model
//   auto v = (*embedder)->embed_sync(std::string(kQueryPrefix) + question);
//   auto blob = embedding_to_bytes(*v);                             // the stored form, 1536 bytes
// One Embedder is shared by every thread of its user; its model lock runs one embedding at a time (tokenising
// and inference). A runner that throws while the lock is held breaks the lock for good: every later call
// fails with "Embedding model lock was poisoned". Errors are AI processing errors of error::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/model_runner.h"
#include "orlix/core/mutex.h"
#include "orlix/core/result.h"

namespace orlix::ai {

inline constexpr std::string_view kQueryPrefix = "query: ";
inline constexpr std::string_view kPassagePrefix = "passage: ";

using Embedding = std::vector<float>;

class Embedder {
 public:
  static constexpr std::size_t kDimension = 384;

  // Loads the model from resolve_model_cache_dir() through `runner` (kept only for the load). A failed load is
  // "Failed to initialize embedding model (ONNX Runtime): {runner's message}". Once `stop` is requested the load
  // gives up and every embedding fails (see ModelLoadOptions::stop).
  static Result<std::shared_ptr<Embedder>> create(ModelRunner& runner, std::stop_token stop = {});

  explicit Embedder(std::unique_ptr<EmbeddingModel> model) : model_(std::move(model)) {}
  Embedder(const Embedder&) = delete;
  Embedder& operator=(const Embedder&) = delete;

  std::size_t dimension() const { return kDimension; }

  // The vector of `text` as given (no prefix added). "Embedding failed: {}" or "No embedding returned".
  Result<Embedding> embed_sync(std::string_view text);
  // One vector per text, in input order, in one locked runner call; "Batch embedding failed: {}".
  Result<std::vector<Embedding>> embed_batch_sync(std::span<const std::string> texts);
  // embed_batch_sync over kPassagePrefix + each text.
  Result<std::vector<Embedding>> embed_passages_batch_sync(std::span<const std::string> texts);

 private:
  // Runs the model under the lock, or fails with the poisoned-lock error.
  Expected<std::vector<Embedding>, std::string> run_locked(std::span<const std::string> texts, bool* poisoned);

  Mutex mu_;
  bool poisoned_ ORLIX_GUARDED_BY(mu_) = false;
  std::unique_ptr<EmbeddingModel> model_ ORLIX_GUARDED_BY(mu_);
};

// The stored form of a vector: each value's 4 IEEE 754 little-endian bytes, in order; nothing else.
std::vector<std::uint8_t> embedding_to_bytes(std::span<const float> embedding);

}  // namespace orlix::ai
