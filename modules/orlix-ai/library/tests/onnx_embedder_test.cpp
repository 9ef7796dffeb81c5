// The embedder on the real runner over the stand-in model, whose hidden states are rows of a known table: a
// vector must be its unmasked tokens' rows averaged and scaled to unit length.
#include <gtest/gtest.h>

#include <cmath>

#include "orlix/ai/embedder.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "sentencepiece_tokenizer.h"
#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

using testing::TextModelCache;

class OnnxEmbedderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Embedder::create(*onnx_model_runner());
    ASSERT_TRUE(created) << created.error().to_string();
    embedder_ = *created;
    table_ = testing::read_floats(testing::fixture_folder("multilingual-e5-small") / "embedding_table.f32");
    auto tokenizer = SentencePieceTokenizer::open(cache_.path() / "multilingual-e5-small/sentencepiece.bpe.model");
    ASSERT_TRUE(tokenizer);
    tokenizer_ = std::move(*tokenizer);
  }

  // What the vector of `text` must be, from the table itself.
  std::vector<float> expected_vector(const std::string& text) const {
    auto ids = tokenizer_->encode(text);
    const auto sequence = single_sequence(*ids, 512);
    std::vector<double> sum(Embedder::kDimension, 0.0);
    for (const auto id : sequence) {
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += table_[static_cast<std::size_t>(id) * 384 + i];
    }
    double squares = 0;
    for (auto& v : sum) {
      v /= static_cast<double>(sequence.size());
      squares += v * v;
    }
    std::vector<float> out;
    for (const auto v : sum) out.push_back(static_cast<float>(v / (std::sqrt(squares) + 1e-12)));
    return out;
  }

  static void expect_near(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], 1e-5) << "value " << i;
  }

  TextModelCache cache_{"multilingual-e5-small", "multilingual-e5-small"};
  std::shared_ptr<Embedder> embedder_;
  std::vector<float> table_;
  std::unique_ptr<SentencePieceTokenizer> tokenizer_;
};

TEST_F(OnnxEmbedderTest, EachVectorOfABatchIsItsUnmaskedRowsAveragedAndNormalised) {
  std::string long_text;
  while (long_text.size() < 6000) long_text += "La revue trimestrielle a montré que les ventes ont augmenté. ";
  ASSERT_GT(tokenizer_->encode(long_text)->size(), 600u);  // longer than the model takes: cut to 512
  const std::vector<std::string> texts = {"Buy milk", long_text, "", "Call the dentist tomorrow"};

  auto vectors = embedder_->embed_batch_sync(texts);
  ASSERT_TRUE(vectors) << vectors.error().to_string();
  ASSERT_EQ(vectors->size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    expect_near((*vectors)[i], expected_vector(texts[i]));
  }
  // Alone (no padding at all) a text gives the same vector as inside the padded batch.
  auto alone = embedder_->embed_sync("Buy milk");
  ASSERT_TRUE(alone);
  expect_near(*alone, (*vectors)[0]);
}

// Batches are tokenised one ahead of the model and pooled on several threads: across batch borders every
// vector must still be exactly the one its text gets alone, in input order.
TEST_F(OnnxEmbedderTest, VectorsOfManyBatchesAreEachTextsOwnInInputOrder) {
  auto model = onnx_model_runner()->load_embedding_model({.cache_dir = cache_.path()});
  ASSERT_TRUE(model) << model.error();
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back("note " + std::to_string(i) + " : réunion budget " + std::string(i, 'e'));
  texts[17].clear();
  auto vectors = (*model)->embed(texts, 16);
  ASSERT_TRUE(vectors) << vectors.error();
  ASSERT_EQ(vectors->size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto alone = (*model)->embed(std::span<const std::string>(&texts[i], 1), std::nullopt);
    ASSERT_TRUE(alone) << alone.error();
    EXPECT_EQ((*vectors)[i], alone->front()) << "text " << i;
  }
}

TEST_F(OnnxEmbedderTest, PassagesCarryTheirPrefixAndOneTextNone) {
  auto passage = embedder_->embed_passages_batch_sync(std::vector<std::string>{"abc"});
  auto plain = embedder_->embed_sync("abc");
  auto prefixed = embedder_->embed_sync("passage: abc");
  ASSERT_TRUE(passage && plain && prefixed);
  ASSERT_EQ(passage->size(), 1u);
  expect_near(passage->front(), *prefixed);
  expect_near(*plain, expected_vector("abc"));
  EXPECT_NE(passage->front(), *plain);
}

TEST_F(OnnxEmbedderTest, AnEmptyListGivesAnEmptyResult) {
  auto none = embedder_->embed_batch_sync({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto no_passages = embedder_->embed_passages_batch_sync({});
  ASSERT_TRUE(no_passages);
  EXPECT_TRUE(no_passages->empty());
}

TEST(OnnxEmbedderLoad, MissingModelFilesFailTheLoadAndNothingIsFetched) {
  TextModelCache empty;
  auto created = Embedder::create(*onnx_model_runner());
  ASSERT_FALSE(created);
  const auto text = created.error().to_string();
  EXPECT_TRUE(text.starts_with("AI processing error: Failed to initialize embedding model (ONNX Runtime): "
                               "model files missing from cache: "))
      << text;
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(OnnxEmbedderLoad, AFileThatIsNoModelFailsTheLoad) {
  TextModelCache cache("multilingual-e5-small", "multilingual-e5-small");
  orlix::testing::write_file(cache.path() / "multilingual-e5-small/model.onnx", "truncated");
  auto created = Embedder::create(*onnx_model_runner());
  ASSERT_FALSE(created);
  EXPECT_NE(created.error().to_string().find("Failed to load "), std::string::npos) << created.error().to_string();
}

}  // namespace
}  // namespace orlix::ai::onnx
