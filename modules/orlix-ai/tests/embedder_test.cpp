// The embedder's and reranker's own rules over the in-memory runner: error texts, the broken lock, the stored
// byte form and the logistic. What the real runner computes is tested in orlix-ai-onnx-tests.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <stdexcept>

#include "orlix/ai/embedder.h"
#include "orlix/ai/reranker.h"
#include "orlix/ai/testing/fake_model_runner.h"

namespace orlix::ai {
namespace {

using testing::FakeModelRunner;

// The embedder resolves its cache folder even over the in-memory runner: keep it away from the real home.
const bool kCacheFolderSet = ::setenv("ORLIX_EMBEDDING_CACHE_DIR", "/nonexistent/orlix-test-model-cache", 1) == 0;

// The low byte comes first whatever the host's own order: 1.0f has the bit pattern 0x3F800000 and
// becomes 00 00 80 3F. There is no header or length, so 384 floats take exactly 1536 bytes and an
// empty vector takes none.
TEST(EmbeddingToBytes, WritesLittleEndianFloatsAndNothingElse) {
  EXPECT_EQ(embedding_to_bytes(std::vector<float>{1.0f}), (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(embedding_to_bytes(std::vector<float>{-2.0f, 0.5f}),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}));
  EXPECT_TRUE(embedding_to_bytes({}).empty());
  EXPECT_EQ(embedding_to_bytes(std::vector<float>(384, 0.25f)).size(), 1536u);
}

// The float exponential of 100 overflows to infinity, and a formula dividing by it carelessly
// would give NaN. At -100 the true value is about 3.7e-44, too small for a normal float, so the
// checks accept either a tiny subnormal or zero. At +100 the result rounds to exactly 1.
TEST(Logistic, IsOverflowSafeAtBothEnds) {
  EXPECT_EQ(logistic(0.0f), 0.5f);
  EXPECT_EQ(logistic(100.0f), 1.0f);
  const float low = logistic(-100.0f);
  EXPECT_TRUE(std::isfinite(low));
  EXPECT_GE(low, 0.0f);
  EXPECT_LT(low, 1e-40f);
  EXPECT_NEAR(logistic(2.0f), 1.0f / (1.0f + std::exp(-2.0f)), 1e-7);
}

class EmbedderRules : public ::testing::Test {
 protected:
  // Uses an expectation because googletest's fatal assertions cannot be used in a function that
  // returns a value. A failed creation is therefore recorded as a failure and gives a null
  // pointer.
  std::shared_ptr<Embedder> make() {
    auto e = Embedder::create(*runner_);
    EXPECT_TRUE(e);
    return e ? *e : nullptr;
  }
  std::shared_ptr<FakeModelRunner> runner_ = std::make_shared<FakeModelRunner>();
};

TEST_F(EmbedderRules, AFailedLoadNamesTheRunnersMessage) {
  runner_->fail_loads_with("model files missing from cache: /x/model.onnx");
  auto e = Embedder::create(*runner_);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().to_string(), "AI processing error: Failed to initialize embedding model (ONNX Runtime): "
                                   "model files missing from cache: /x/model.onnx");
}

TEST_F(EmbedderRules, PrefixesOnlyPassagesAndWrapsRunnerFailures) {
  auto embedder = make();
  ASSERT_TRUE(embedder->embed_sync("abc"));
  ASSERT_TRUE(embedder->embed_passages_batch_sync(std::vector<std::string>{"abc", ""}));
  // A single text goes to the runner as it is, while each passage gets the "passage: " prefix,
  // even an empty one. The two passages arrive as one call, not one call each.
  EXPECT_EQ(runner_->embed_calls(),
            (std::vector<std::vector<std::string>>{{"abc"}, {"passage: abc", "passage: "}}));

  runner_->fail_runs_with("Failed to encode batch: bad");
  EXPECT_EQ(embedder->embed_sync("abc").error().to_string(), "AI processing error: Embedding failed: Failed to encode batch: bad");
  EXPECT_EQ(embedder->embed_batch_sync(std::vector<std::string>{"abc"}).error().to_string(),
            "AI processing error: Batch embedding failed: Failed to encode batch: bad");
}

// A model that answers with no vector at all.
class NoVectors final : public EmbeddingModel {
 public:
  // Succeeds with an empty list, which is different from a runner failure: the embedder has to
  // notice by itself that no vector came back.
  Expected<std::vector<std::vector<float>>, std::string> embed(std::span<const std::string>,
                                                               std::optional<std::size_t>) override {
    return std::vector<std::vector<float>>{};
  }
};

TEST(EmbedderNoVector, NoVectorForOneTextIsAnError) {
  Embedder embedder(std::make_unique<NoVectors>());
  EXPECT_EQ(embedder.embed_sync("abc").error().to_string(), "AI processing error: No embedding returned");
}

// The exception reaches the caller the first time. After that, single and batch calls alike return
// the lock error, and a second round shows that reporting it does not clear it.
TEST_F(EmbedderRules, AThrowingRunnerBreaksTheLockForGood) {
  auto embedder = make();
  runner_->throw_on_next_run();
  EXPECT_THROW((void)embedder->embed_sync("abc"), std::runtime_error);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(embedder->embed_sync("abc").error().to_string(), "AI processing error: Embedding model lock was poisoned");
    EXPECT_EQ(embedder->embed_passages_batch_sync(std::vector<std::string>{"abc"}).error().to_string(),
              "AI processing error: Embedding model lock was poisoned");
  }
  // Only the throwing run is counted, so the four later calls were refused before reaching the
  // model.
  EXPECT_EQ(runner_->embed_calls().size(), 1u);
}

TEST(RerankerRules, ErrorsLockAndEmptyLists) {
  auto runner = std::make_shared<FakeModelRunner>();
  runner->fail_loads_with("no files");
  auto failed = Reranker::create(*runner);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "AI processing error: Failed to init reranker: no files");

  // Clears the load failure so that the same runner can now supply a working reranker.
  runner->fail_loads_with(std::nullopt);
  auto reranker = Reranker::create(*runner);
  ASSERT_TRUE(reranker);
  runner->set_score_of([](std::string_view, const std::string& d) { return d == "b" ? 2.0f : -1.0f; });
  auto hits = (*reranker)->rerank("q", std::vector<std::string>{"a", "b"});
  ASSERT_TRUE(hits);
  // Hits are ordered by score, best first, and carry the index in the list passed in. "b" at index
  // 1 scores logistic(2.0), about 0.88, ahead of "a" at index 0 with logistic(-1.0), about 0.27.
  EXPECT_EQ(*hits, (std::vector<RerankHit>{{1, logistic(2.0f)}, {0, logistic(-1.0f)}}));

  runner->fail_runs_with("Output does not contain 'logits' key");
  EXPECT_EQ((*reranker)->rerank("q", std::vector<std::string>{"a"}).error().to_string(),
            "AI processing error: Rerank failed: Output does not contain 'logits' key");
  // An ordinary failure leaves the lock usable; it is cleared here so that the next run throws
  // instead of returning the error.
  runner->fail_runs_with(std::nullopt);

  runner->throw_on_next_run();
  EXPECT_THROW((void)(*reranker)->rerank("q", std::vector<std::string>{"a"}), std::runtime_error);
  EXPECT_EQ((*reranker)->rerank("q", std::vector<std::string>{"a"}).error().to_string(),
            "AI processing error: Reranker model lock was poisoned");
  // An empty list is answered before the lock is even looked at.
  auto none = (*reranker)->rerank("q", {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // The three runs are the scored one, the failed one and the throwing one; the refused call and
  // the empty list did not reach the runner.
  EXPECT_EQ(runner->rerank_calls(), 3u);
}

}  // namespace
}  // namespace orlix::ai
