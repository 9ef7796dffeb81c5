// The reranker on the real runner over stand-in graphs whose "logits" are the sum of one known weight per
// unmasked token of the pair.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "orlix/ai/model_catalogue.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/ai/reranker.h"
#include "orlix/core/testing/log_capture.h"
#include "sentencepiece_tokenizer.h"
#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

using testing::TextModelCache;

// Both weight_sum() and the rerank calls use this query. The expected sums hold only while the two
// sides tokenise the same text.
constexpr const char* kQuery = "When is the project deadline?";

class OnnxRerankerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The table is read from this one fixture whatever the parameter, so both graphs are held to
    // the same weights.
    weights_ = testing::read_floats(testing::fixture_folder("bge-reranker-v2-m3") / "rerank_weights.f32");
    auto tokenizer = SentencePieceTokenizer::open(cache_.path() / "bge-reranker-v2-m3/sentencepiece.bpe.model");
    ASSERT_TRUE(tokenizer);
    tokenizer_ = std::move(*tokenizer);
  }

  // The sum covers the framing tokens as well as the text. An empty document therefore still
  // scores the query's weights plus those of the four special tokens, not zero. Adding up in
  // double keeps rounding well below the 1e-4 the test allows.
  float weight_sum(const std::string& document) const {
    const auto ids = pair_sequence(*tokenizer_->encode(kQuery), *tokenizer_->encode(document), 512);
    double sum = 0;
    for (const auto id : ids) sum += weights_[static_cast<std::size_t>(id)];
    return static_cast<float>(sum);
  }

  // A failed load is recorded here and comes back as null, because ASSERT macros cannot be used in
  // a function that returns a value. Callers must check the pointer before they use it.
  std::unique_ptr<RerankingModel> load() const {
    auto model = onnx_model_runner()->load_reranking_model(
        {.model = TextModel::BgeRerankerV2M3, .cache_dir = cache_.path()});
    EXPECT_TRUE(model) << model.error();
    return model ? std::move(*model) : nullptr;
  }

  // The fixture copied in varies, but the folder it lands in does not, since load() and the
  // tokenizer path both expect that name. GoogleTest sets the parameter before it builds the
  // fixture, so GetParam() already works here.
  TextModelCache cache_{GetParam(), "bge-reranker-v2-m3"};
  std::vector<float> weights_;
  std::unique_ptr<SentencePieceTokenizer> tokenizer_;
};

TEST_P(OnnxRerankerTest, RawScoresAreTheWeightSumsOfEachPairHighestFirst) {
  const std::vector<std::string> documents = {"La date limite du projet est le quinze juin.", "Buy milk and eggs.",
                                              "", "The project deadline is the fifteenth of June."};
  auto model = load();
  ASSERT_TRUE(model);
  // The false asks for results without their documents, which the check on r.document confirms.
  auto results = model->rerank(kQuery, documents, false, std::nullopt);
  ASSERT_TRUE(results) << results.error();
  ASSERT_EQ(results->size(), documents.size());
  for (std::size_t i = 0; i < results->size(); ++i) {
    const auto& r = (*results)[i];
    // Results are sorted by score, so position i says nothing about the input. r.index leads back
    // to the document whose sum is expected.
    EXPECT_NEAR(r.score, weight_sum(documents[r.index]), 1e-4) << "document " << r.index;
    EXPECT_FALSE(r.document);
    if (i > 0) {
      EXPECT_GE((*results)[i - 1].score, r.score);
    }
  }

  // The Reranker finds the same files through the environment variable that cache_ has set. It
  // must keep the model's order and pass each raw score through logistic().
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_TRUE(reranker) << reranker.error().to_string();
  auto hits = (*reranker)->rerank(kQuery, documents);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), documents.size());
  for (std::size_t i = 0; i < hits->size(); ++i) {
    EXPECT_EQ((*hits)[i].index, (*results)[i].index);
    EXPECT_FLOAT_EQ((*hits)[i].score, logistic((*results)[i].score));
  }
}

// With and without "token_type_ids": the runner gives it only to the graph that declares it, which fails
// when it is missing, and the other fails when it is given.
INSTANTIATE_TEST_SUITE_P(Graphs, OnnxRerankerTest,
                         ::testing::Values("bge-reranker-v2-m3", "reranker-without-token-types"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the hyphenated folder names cannot serve directly.
                           return std::string(info.param) == "bge-reranker-v2-m3" ? "WithTokenTypes"
                                                                                   : "WithoutTokenTypes";
                         });

class OnnxRerankerBatches : public ::testing::Test {
 protected:
  TextModelCache cache_{"bge-reranker-v2-m3", "bge-reranker-v2-m3"};
};

TEST_F(OnnxRerankerBatches, ThreeHundredDocumentsGoInTwoBatchesAndAllComeBack) {
  std::vector<std::string> documents;
  const std::string words[] = {"meeting", "budget", "Lyon", "squats", "contrat", "jardin", "train", "gâteau"};
  // The two words always differ, and the number makes each document unique: i = 0 gives "meeting
  // squats 0" and i = 1 gives "budget meeting 1".
  for (std::size_t i = 0; i < 300; ++i) documents.push_back(words[i % 8] + " " + words[(i * 5 + 3) % 8] + " " +
                                                            std::to_string(i));
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_TRUE(reranker);
  // Capture starts after the model is created, so that anything logged while loading stays out of
  // the exact comparison below.
  log::testing::LogCapture logs("orlix_ai::onnx");
  auto hits = (*reranker)->rerank(kQuery, documents);
  ASSERT_TRUE(hits) << hits.error().to_string();
  // No batch size is passed, so this pins the default: 300 documents split into 256 and the
  // remaining 44.
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{"Scoring batch of 256 pairs", "Scoring batch of 44 pairs"}));
  ASSERT_EQ(hits->size(), 300u);
  std::set<std::size_t> indexes;
  for (std::size_t i = 0; i < hits->size(); ++i) {
    indexes.insert((*hits)[i].index);
    if (i > 0) {
      EXPECT_GE((*hits)[i - 1].score, (*hits)[i].score);
    }
  }
  // 300 distinct indexes with 299 as the largest can only be 0 to 299, so no document is lost or
  // returned twice.
  EXPECT_EQ(indexes.size(), 300u);
  EXPECT_EQ(*indexes.rbegin(), 299u);
}

// Identical texts give identical sums, so the three copies tie. Where the other document ranks
// does not matter, as the loop collects only the copies.
TEST_F(OnnxRerankerBatches, EqualScoresKeepInputOrder) {
  const std::vector<std::string> documents = {"Buy milk", "The project deadline", "Buy milk", "Buy milk"};
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_TRUE(reranker);
  auto hits = (*reranker)->rerank(kQuery, documents);
  ASSERT_TRUE(hits);
  std::vector<std::size_t> milk;
  for (const auto& h : *hits) {
    if (documents[h.index] == "Buy milk") milk.push_back(h.index);
  }
  EXPECT_EQ(milk, (std::vector<std::size_t>{0, 2, 3}));
}

TEST(OnnxRerankerOutput, AGraphWithoutLogitsFailsTheRerank) {
  // The faulty graph sits under the folder name the runner looks for, so creation succeeds and the
  // error first appears when scores are read.
  TextModelCache cache("reranker-misnamed-output", "bge-reranker-v2-m3");
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_TRUE(reranker);
  auto hits = (*reranker)->rerank(kQuery, std::vector<std::string>{"Buy milk"});
  ASSERT_FALSE(hits);
  EXPECT_EQ(hits.error().to_string(), "AI processing error: Rerank failed: Output does not contain 'logits' key");
}

TEST(OnnxRerankerOutput, MissingModelFilesFailTheInit) {
  TextModelCache cache;
  auto reranker = Reranker::create(*onnx_model_runner());
  ASSERT_FALSE(reranker);
  EXPECT_TRUE(reranker.error().to_string().starts_with(
      "AI processing error: Failed to init reranker: model files missing from cache: "));
}

}  // namespace
}  // namespace orlix::ai::onnx
