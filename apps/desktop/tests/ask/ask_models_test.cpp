// Ask's model handles and scoring tasks over the in-memory model runner.
#include "ask/ask_models.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <future>
#include <thread>

#include "orlix/ai/testing/fake_model_runner.h"

namespace orlix::ask {
namespace {

using ai::testing::FakeModelRunner;

// The embedder resolves its cache folder even over the in-memory runner: keep it away from the real home.
const bool kCacheFolderSet = ::setenv("ORLIX_EMBEDDING_CACHE_DIR", "/nonexistent/orlix-test-model-cache", 1) == 0;

// Builds a vector of 384 values in which two at most are non-zero, so its cosine similarity to the
// query axis (1, 0) is simply x / sqrt(x² + y²).
std::vector<float> axis_vector(float x, float y) {
  std::vector<float> v(384, 0.0f);
  v[0] = x;
  v[1] = y;
  return v;
}

// Stores the vector as bytes, the form in which the scoring receives its candidates and decodes
// them.
ask::NoteVectorCandidate candidate(std::int64_t id, const std::vector<float>& v) {
  return {id, ai::embedding_to_bytes(v)};
}

// A unit vector whose similarity to the first axis, computed as the scoring does, is exactly `target`.
std::vector<float> at_similarity(float target) {
  // The unit circle gives y only up to rounding: for 0.5 it starts near 0.866. The loop then moves
  // y by one representable float at a time, upwards when the similarity is too high (a longer
  // vector lowers it) and downwards otherwise, until the result equals the target bit for bit. The
  // tests compare scores with ==, so a near miss would not do.
  float y = std::sqrt(1.0f - target * target);
  for (int i = 0; i < 1000; ++i) {
    const float similarity = target / std::sqrt(target * target + y * y);
    if (similarity == target) return axis_vector(target, y);
    y = std::nextafter(y, similarity > target ? 2.0f : 0.0f);
  }
  // ADD_FAILURE records the failure without leaving the function, so a vector must still be
  // returned.
  ADD_FAILURE() << "no vector at similarity " << target;
  return axis_vector(target, 0);
}

class AskModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Questions land on the first axis and everything else on the diagonal, told apart by the
    // prefix that the models put before the text.
    runner_->set_vector_of([](const std::string& text) {
      return text.starts_with("query: ") ? axis_vector(1.0f, 0.0f) : axis_vector(0.5f, 0.5f);
    });
  }
  std::shared_ptr<FakeModelRunner> runner_ = std::make_shared<FakeModelRunner>();
  ask::AskModels models_{runner_};
};

TEST_F(AskModelsTest, KeepsHitsFromTheFloorUpBestFirstAtMostTen) {
  // The floor is inclusive: candidate 1 sits exactly on it and stays, candidate 2 is one float
  // step below and goes. Candidates 3 and 4 tie at 0.5 and come out in the order they went in.
  const float floor = 0.18f;
  std::vector<ask::NoteVectorCandidate> candidates = {
      candidate(1, at_similarity(floor)),
      candidate(2, at_similarity(std::nextafter(floor, 0.0f))),
      candidate(3, at_similarity(0.5f)),
      candidate(4, at_similarity(0.5f)),
  };
  auto hits = models_.score_note_embeddings("what?", candidates);
  ASSERT_TRUE(hits) << hits.error().to_string();
  EXPECT_EQ(*hits, (std::vector<ask::SemanticHit>{{3, 0.5f}, {4, 0.5f}, {1, floor}}));

  std::vector<ask::NoteVectorCandidate> eleven;
  // Similarities run from 0.3 for id 100 to about 0.8 for id 110, all above the floor, so the
  // limit of ten alone decides what is dropped.
  for (int i = 0; i < 11; ++i) eleven.push_back(candidate(100 + i, at_similarity(0.3f + 0.05f * static_cast<float>(i))));
  auto ten = models_.score_note_embeddings("what?", eleven);
  ASSERT_TRUE(ten);
  ASSERT_EQ(ten->size(), 10u);
  EXPECT_EQ(ten->front().note_id, 110);
  EXPECT_EQ(ten->back().note_id, 101);  // 100, the least similar, is the one dropped
  EXPECT_EQ(runner_->embed_calls().back(), (std::vector<std::string>{"query: what?"}));
}

// A full vector is 384 floats of 4 bytes, 1536 bytes in all. Surplus bytes are tolerated, whereas
// a vector that decodes to fewer values, or to none, is passed over without failing the call. A
// zero vector has no direction and its cosine would divide by zero, so it is skipped too.
TEST_F(AskModelsTest, DecodesStoredBytesAndSkipsWrongLengthsAndZeroVectors) {
  auto bytes = ai::embedding_to_bytes(axis_vector(1.0f, 0.0f));
  auto long_by_one = bytes;
  long_by_one.push_back(0x7f);  // 1537 bytes: the last one is ignored
  auto short_by_four(bytes);
  short_by_four.resize(1532);  // 383 values
  const std::vector<ask::NoteVectorCandidate> candidates = {
      {1, long_by_one}, {2, short_by_four}, {3, ai::embedding_to_bytes(std::vector<float>(384, 0.0f))}, {4, {}}};
  auto hits = models_.score_note_embeddings("q", candidates);
  ASSERT_TRUE(hits);
  EXPECT_EQ(*hits, (std::vector<ask::SemanticHit>{{1, 1.0f}}));
  // Four bytes, lowest first, make the one float; the fifth does not fill another value and is
  // dropped.
  EXPECT_EQ(ask::decode_embedding(std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x01}), (std::vector<float>{1.0f}));
}

TEST_F(AskModelsTest, ANoteIsEmbeddedAsAPassageAndRerankingPassesThrough) {
  auto vector = models_.embed_note_passage("Buy milk");
  ASSERT_TRUE(vector);
  EXPECT_EQ(runner_->embed_calls().back(), (std::vector<std::string>{"passage: Buy milk"}));
  // Raw scores are 3 for "b" and 0 for "a". The hits carry each passage's index and the logistic
  // of its score, best first, so "a" ends up at logistic(0) = 0.5.
  runner_->set_score_of([](std::string_view, const std::string& d) { return d == "b" ? 3.0f : 0.0f; });
  auto hits = models_.rerank_ask_passages("q", std::vector<std::string>{"a", "b"});
  ASSERT_TRUE(hits);
  EXPECT_EQ(*hits, (std::vector<ai::RerankHit>{{1, ai::logistic(3.0f)}, {0, 0.5f}}));
}

TEST_F(AskModelsTest, AFailedLoadIsRetriedAndALoadedModelKept) {
  runner_->fail_loads_with("model files missing from cache: x");
  const std::string load_error =
      "AI processing error: Failed to initialize embedding model (ONNX Runtime): model files missing from cache: x";
  EXPECT_EQ(models_.score_note_embeddings("q", {}).error().to_string(), load_error);  // even with no candidates
  EXPECT_EQ(models_.embed_note_passage("x").error().to_string(), load_error);
  // Two calls made two load attempts, so a failure is not remembered.
  EXPECT_EQ(runner_->embedding_loads(), 2u);
  runner_->fail_loads_with(std::nullopt);
  auto first = models_.get_or_init_ask_embedder();
  auto second = models_.get_or_init_ask_embedder();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The third load is the one that succeeded; the second request got the same handle without
  // another load.
  EXPECT_EQ(runner_->embedding_loads(), 3u);

  runner_->fail_loads_with("no reranker");
  EXPECT_EQ(models_.rerank_ask_passages("q", std::vector<std::string>{"a"}).error().to_string(),
            "AI processing error: Failed to init reranker: no reranker");
}

TEST_F(AskModelsTest, AFailedEmbeddingIsTheEmbeddersError) {
  // Here the model loads and the run fails. Even an empty candidate list reports it, because the
  // question is embedded regardless.
  runner_->fail_runs_with("boom");
  const auto failed = error::Error::ai_processing("Embedding failed: boom");
  EXPECT_EQ(models_.score_note_embeddings("q", {}).error(), failed);
  EXPECT_EQ(models_.embed_note_passage("x").error(), failed);
}

TEST_F(AskModelsTest, TwoThreadsAskingAtOnceLoadTheModelOnce) {
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  // Makes the first load alone block. A wrong second load would pass straight through and show up
  // in the count below, instead of setting the `entered` promise twice.
  std::atomic<bool> first = true;
  runner_->on_load([&] {
    if (first.exchange(false)) {
      entered.set_value();
      released.wait();
    }
  });
  auto a = std::async(std::launch::async, [&] { return models_.get_or_init_ask_embedder(); });
  // Thread b starts once a is known to be inside the load, so the two requests do overlap.
  entered.get_future().wait();
  auto b = std::async(std::launch::async, [&] { return models_.get_or_init_ask_embedder(); });
  // b is now waiting on the initialisation lock (or about to); either way it must not load again.
  std::this_thread::yield();
  release.set_value();
  auto ra = a.get();
  auto rb = b.get();
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(*ra, *rb);
  EXPECT_EQ(runner_->embedding_loads(), 1u);
}

}  // namespace
}  // namespace orlix::ask
