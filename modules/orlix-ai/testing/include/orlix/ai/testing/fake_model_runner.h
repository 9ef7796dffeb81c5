// An in-memory model runner for the tests of the embedder, the reranker and their users. A text's vector and a
// pair's raw score come from functions the test sets; every load and every model call is counted and recorded.
// As the ONNX runner's, a model's calls fail with kModelRunStoppedText once its load's stop token is requested,
// also while held (a model still computing).
//   auto runner = std::make_shared<ai::testing::FakeModelRunner>();
//   runner->set_vector_of([](const std::string& t) { return t.starts_with("query: ") ? q : p; });
//   auto embedder = ai::Embedder::create(*runner);
//   runner->hold_runs();  ASSERT_TRUE(runner->wait_for_held_run());   // a model call is computing now
// Safe from any thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "orlix/ai/model_runner.h"

namespace orlix::ai::testing {

class FakeModelRunner : public ModelRunner, public std::enable_shared_from_this<FakeModelRunner> {
 public:
  using VectorOf = std::function<std::vector<float>(const std::string& text)>;
  using ScoreOf = std::function<float(std::string_view query, const std::string& document)>;

  // By default every text embeds to a unit vector along the first axis and every pair scores 0.
  FakeModelRunner() {
    vector_of_ = [](const std::string&) {
      std::vector<float> v(384, 0.0f);
      v[0] = 1.0f;
      return v;
    };
    score_of_ = [](std::string_view, const std::string&) { return 0.0f; };
  }

  void set_vector_of(VectorOf f) { std::lock_guard l(mu_); vector_of_ = std::move(f); }
  void set_score_of(ScoreOf f) { std::lock_guard l(mu_); score_of_ = std::move(f); }
  // The next loads fail with `message` (none: they succeed again).
  void fail_loads_with(std::optional<std::string> message) { std::lock_guard l(mu_); load_failure_ = std::move(message); }
  // Runs inside every load before it decides, e.g. to hold two loaders at once.
  void on_load(std::function<void()> hook) { std::lock_guard l(mu_); on_load_ = std::move(hook); }
  // The next model calls fail with `message` (none: they succeed again).
  void fail_runs_with(std::optional<std::string> message) { std::lock_guard l(mu_); run_failure_ = std::move(message); }
  // The next model call throws, as an unexpected failure inside the runtime would.
  void throw_on_next_run() { std::lock_guard l(mu_); throw_next_ = true; }
  // From now on every model call computes until release_runs() or until its load's stop token is requested.
  void hold_runs() { std::lock_guard l(mu_); holding_ = true; }
  void release_runs() {
    { std::lock_guard l(mu_); holding_ = false; }
    changed_.notify_all();
  }
  // Blocks until a model call is held; false when none was after `limit` of real time.
  bool wait_for_held_run(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock l(mu_);
    return changed_.wait_for(l, limit, [this] { return held_ > 0; });
  }

  std::size_t embedding_loads() const { std::lock_guard l(mu_); return embedding_loads_; }
  std::size_t reranking_loads() const { std::lock_guard l(mu_); return reranking_loads_; }
  // The text lists of every embedding call, in call order.
  std::vector<std::vector<std::string>> embed_calls() const { std::lock_guard l(mu_); return embed_calls_; }
  std::size_t rerank_calls() const { std::lock_guard l(mu_); return rerank_calls_; }

  Expected<std::unique_ptr<EmbeddingModel>, std::string> load_embedding_model(
      const ModelLoadOptions& options) override {
    if (auto failure = begin_load(embedding_loads_)) return *failure;
    return std::unique_ptr<EmbeddingModel>(std::make_unique<Embedding>(shared_from_this(), options.stop));
  }
  Expected<std::unique_ptr<RerankingModel>, std::string> load_reranking_model(
      const ModelLoadOptions& options) override {
    if (auto failure = begin_load(reranking_loads_)) return *failure;
    return std::unique_ptr<RerankingModel>(std::make_unique<Reranking>(shared_from_this(), options.stop));
  }

 private:
  class Embedding final : public EmbeddingModel {
   public:
    Embedding(std::shared_ptr<FakeModelRunner> runner, std::stop_token stop)
        : runner_(std::move(runner)), stop_(std::move(stop)) {}
    Expected<std::vector<std::vector<float>>, std::string> embed(std::span<const std::string> texts,
                                                                 std::optional<std::size_t>) override {
      std::unique_lock l(runner_->mu_);
      runner_->embed_calls_.emplace_back(texts.begin(), texts.end());
      if (auto failure = runner_->run_outcome(l, stop_)) return *failure;
      std::vector<std::vector<float>> out;
      for (const auto& t : texts) out.push_back(runner_->vector_of_(t));
      return out;
    }

   private:
    std::shared_ptr<FakeModelRunner> runner_;
    std::stop_token stop_;
  };

  class Reranking final : public RerankingModel {
   public:
    Reranking(std::shared_ptr<FakeModelRunner> runner, std::stop_token stop)
        : runner_(std::move(runner)), stop_(std::move(stop)) {}
    Expected<std::vector<RawRerankResult>, std::string> rerank(std::string_view query,
                                                               std::span<const std::string> documents, bool,
                                                               std::optional<std::size_t>) override {
      std::unique_lock l(runner_->mu_);
      ++runner_->rerank_calls_;
      if (auto failure = runner_->run_outcome(l, stop_)) return *failure;
      std::vector<RawRerankResult> out;
      for (std::size_t i = 0; i < documents.size(); ++i) out.push_back({i, runner_->score_of_(query, documents[i]), {}});
      std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
      return out;
    }

   private:
    std::shared_ptr<FakeModelRunner> runner_;
    std::stop_token stop_;
  };

  std::optional<std::string> begin_load(std::size_t& counter) {
    std::function<void()> hook;
    {
      std::lock_guard l(mu_);
      ++counter;
      hook = on_load_;
    }
    if (hook) hook();
    std::lock_guard l(mu_);
    return load_failure_;
  }

  // Called with mu_ held by `lock`; a held call lets it go while it computes.
  std::optional<std::string> run_outcome(std::unique_lock<std::mutex>& lock, std::stop_token stop) {
    if (holding_) {
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, stop, [this] { return !holding_; });
      --held_;
    }
    if (stop.stop_requested()) return std::string(kModelRunStoppedText);
    if (throw_next_) {
      throw_next_ = false;
      throw std::runtime_error("model runtime crashed");
    }
    return run_failure_;
  }

  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  bool holding_ = false;
  std::size_t held_ = 0;  // calls computing now
  VectorOf vector_of_;
  ScoreOf score_of_;
  std::optional<std::string> load_failure_;
  std::optional<std::string> run_failure_;
  bool throw_next_ = false;
  std::function<void()> on_load_;
  std::size_t embedding_loads_ = 0;
  std::size_t reranking_loads_ = 0;
  std::size_t rerank_calls_ = 0;
  std::vector<std::vector<std::string>> embed_calls_;
};

}  // namespace orlix::ai::testing
