/*
 * Loads one local text model and turns texts into vectors with it, one at a time or in batches.
 * Every run goes through run_locked, which holds the lock for the whole run, so concurrent callers
 * take turns on the model. An exception during a run marks the embedder as unusable for good, and
 * later calls then get an error without touching the model.
 */
#include "orlix/ai/embedder.h"

#include <bit>
#include <cstring>

#include "orlix/ai/model_cache_dir.h"
#include "orlix/core/log.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kEmbedderLogTarget = "orlix_ai::embedder";
constexpr std::string_view kPoisoned = "Embedding model lock was poisoned";

}  // namespace

Result<std::shared_ptr<Embedder>> Embedder::create(ModelRunner& runner, std::stop_token stop) {
  const auto cache_dir = resolve_model_cache_dir();
  log::info(kEmbedderLogTarget, "Initializing local embedder (MultilingualE5Small, 384 dimensions) on ONNX Runtime cache_dir={}",
            log::untrusted(cache_dir.string()));
  auto model = runner.load_embedding_model({.model = TextModel::MultilingualE5Small,
                                            .cache_dir = cache_dir,
                                            .max_length = 512,
                                            .show_download_progress = true,
                                            .stop = std::move(stop)});
  if (!model) {
    return error::Error::ai_processing("Failed to initialize embedding model (ONNX Runtime): " + model.error());
  }
  log::info(kEmbedderLogTarget, "Local embedder loaded (MultilingualE5Small)");
  return std::make_shared<Embedder>(std::move(*model));
}

Expected<std::vector<Embedding>, std::string> Embedder::run_locked(std::span<const std::string> texts,
                                                                   bool* poisoned) {
  // Guards both the model and poisoned_, so a caller that waited here sees the mark left by the
  // run before it.
  MutexLock lock(mu_);
  if (poisoned_) {
    *poisoned = true;
    // The error text is only a placeholder: callers must test the flag before they look at the
    // error.
    return std::string();
  }
  try {
    return model_->embed(texts, std::nullopt);
  } catch (...) {
    // The model may be half-way through a run: nothing may use it again.
    poisoned_ = true;
    throw;
  }
}

Result<Embedding> Embedder::embed_sync(std::string_view text) {
  // The model takes a span of strings, so a single text travels as a batch of one.
  const std::string one[] = {std::string(text)};
  bool poisoned = false;
  auto vectors = run_locked(one, &poisoned);
  if (poisoned) return error::Error::ai_processing(std::string(kPoisoned));
  if (!vectors) return error::Error::ai_processing("Embedding failed: " + vectors.error());
  // A run can succeed and still give no vectors; front() below needs at least one.
  if (vectors->empty()) return error::Error::ai_processing("No embedding returned");
  return std::move(vectors->front());
}

Result<std::vector<Embedding>> Embedder::embed_batch_sync(std::span<const std::string> texts) {
  bool poisoned = false;
  auto vectors = run_locked(texts, &poisoned);
  if (poisoned) return error::Error::ai_processing(std::string(kPoisoned));
  if (!vectors) return error::Error::ai_processing("Batch embedding failed: " + vectors.error());
  return std::move(*vectors);
}

Result<std::vector<Embedding>> Embedder::embed_passages_batch_sync(std::span<const std::string> texts) {
  std::vector<std::string> passages;
  passages.reserve(texts.size());
  // The prefix is added here only; the other two methods embed their text exactly as given.
  for (const auto& text : texts) passages.push_back(std::string(kPassagePrefix) + text);
  return embed_batch_sync(passages);
}

std::vector<std::uint8_t> embedding_to_bytes(std::span<const float> embedding) {
  std::vector<std::uint8_t> bytes(embedding.size() * 4);
  for (std::size_t i = 0; i < embedding.size(); ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(embedding[i]);
    // Shifting fixes the order as lowest byte first, whatever the machine's own byte order. For
    // example 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

}  // namespace orlix::ai
