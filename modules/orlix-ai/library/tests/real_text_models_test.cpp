// The real models, when ORLIX_REAL_TEXT_MODELS_DIR names a cache folder that holds them (see
// model_catalogue.h for the layout); skipped, saying so, otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "orlix/ai/embedder.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/ai/reranker.h"

namespace orlix::ai::onnx {
namespace {

// Each test runs on real weights, so the checks are about properties and ranking rather than exact
// values.
class RealTextModels : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ORLIX_REAL_TEXT_MODELS_DIR");
    // An empty value counts as unset, so the tests can be switched off without removing the
    // variable.
    if (dir == nullptr || *dir == '\0') {
      GTEST_SKIP() << "ORLIX_REAL_TEXT_MODELS_DIR is not set: the real embedding and reranking models are not checked";
    }
    ::setenv("ORLIX_EMBEDDING_CACHE_DIR", dir, 1);
  }
  void TearDown() override { ::unsetenv("ORLIX_EMBEDDING_CACHE_DIR"); }

  // The dot product equals the cosine only for vectors of length 1: two equal ones give 1, two at
  // right angles give 0. The loop follows a's size, so b must be at least as long.
  static float cosine(const Embedding& a, const Embedding& b) {
    float dot = 0;
    for (std::size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
    return dot;  // both are unit vectors
  }
};

TEST_F(RealTextModels, VectorsAreUnitLengthAndParaphrasesCloser) {
  auto embedder = Embedder::create(*onnx_model_runner());
  ASSERT_TRUE(embedder) << embedder.error().to_string();
  auto vectors = (*embedder)->embed_passages_batch_sync(std::vector<std::string>{
      "The meeting moved to Thursday afternoon.", "La réunion est déplacée à jeudi après-midi.",
      "I bought apples at the market."});
  ASSERT_TRUE(vectors) << vectors.error().to_string();
  for (const auto& v : *vectors) {
    // Size and length are checked first because cosine() below relies on both.
    ASSERT_EQ(v.size(), 384u);
    float squares = 0;
    for (const float x : v) squares += x * x;
    EXPECT_NEAR(std::sqrt(squares), 1.0f, 1e-4);
  }
  // The second sentence is the first one in French and the third is unrelated, so meaning must
  // outweigh shared language. Only the order of the two similarities is tested, with no fixed
  // threshold.
  EXPECT_GT(cosine((*vectors)[0], (*vectors)[1]), cosine((*vectors)[0], (*vectors)[2]));
}

TEST_F(RealTextModels, TheRelevantPassageComesFirst) {
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_TRUE(reranker) << reranker.error().to_string();
  // The answer stands second in the input, so a reranker that merely kept the input order would
  // fail. It shares "project" with the query but never says "deadline".
  auto hits = (*reranker)->rerank("When is the project deadline?",
                                  std::vector<std::string>{"I bought apples at the market.",
                                                           "The project is due on the fifteenth of June.",
                                                           "The cat sleeps on the sofa."});
  ASSERT_TRUE(hits) << hits.error().to_string();
  EXPECT_EQ(hits->front().index, 1u);
}

}  // namespace
}  // namespace orlix::ai::onnx
