// The batch walk that prepares one batch ahead: batches must reach the step in input order with their own
// padded sequences, and a failure or an exception must end the walk without a later batch reaching the step.
#include "token_batch_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

std::unique_ptr<SentencePieceTokenizer> open_pipeline_tokenizer() {
  auto tokenizer = SentencePieceTokenizer::open(testing::fixture_folder("multilingual-e5-small") / "sentencepiece.bpe.model");
  EXPECT_TRUE(tokenizer) << tokenizer.error();
  return tokenizer ? std::move(*tokenizer) : nullptr;
}

std::vector<std::string> pipeline_texts(std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) texts.push_back("réunion " + std::to_string(i) + std::string(i % 4, 'e'));
  return texts;
}

// Each text's ids cut to three tokens between the specials, so that the rows show the sequence was applied.
TokenIds short_pipeline_sequence(TokenIds ids) { return single_sequence(std::move(ids), 5); }

TEST(TokenBatchPipeline, HandsEveryBatchInOrderWithItsOwnPaddedSequences) {
  const auto tokenizer = open_pipeline_tokenizer();
  ASSERT_TRUE(tokenizer);
  struct Case {
    std::size_t texts, batch_size;
    std::vector<std::size_t> batches;
  };
  const Case cases[] = {{0, 3, {}}, {1, 3, {1}}, {9, 3, {3, 3, 3}}, {10, 3, {3, 3, 3, 1}}, {5, 256, {5}}, {3, 0, {1, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.texts) + " texts in batches of " + std::to_string(c.batch_size));
    const auto texts = pipeline_texts(c.texts);
    std::vector<std::size_t> sizes;
    std::size_t next = 0;
    const auto failure = for_each_token_batch(
        *tokenizer, texts, c.batch_size, 2, short_pipeline_sequence,
        [&](std::span<const std::string> batch, const TokenBatch& tokens) -> std::optional<std::string> {
          EXPECT_EQ(batch.data(), texts.data() + next);  // the caller's own texts, where the last batch ended
          std::vector<TokenIds> expected;
          for (const auto& text : batch) expected.push_back(short_pipeline_sequence(*tokenizer->encode(text)));
          const TokenBatch padded = pad_batch(expected);
          EXPECT_EQ(tokens.input_ids.rows, static_cast<std::int64_t>(batch.size()));
          EXPECT_EQ(tokens.input_ids.columns, padded.input_ids.columns);
          EXPECT_EQ(tokens.input_ids.values, padded.input_ids.values);
          EXPECT_EQ(tokens.attention_mask.values, padded.attention_mask.values);
          EXPECT_EQ(tokens.token_type_ids.values, padded.token_type_ids.values);
          next += batch.size();
          sizes.push_back(batch.size());
          return std::nullopt;
        });
    EXPECT_FALSE(failure);
    EXPECT_EQ(sizes, c.batches);
  }
}

TEST(TokenBatchPipeline, TheFirstFailingStepEndsTheWalkWithItsMessage) {
  const auto tokenizer = open_pipeline_tokenizer();
  ASSERT_TRUE(tokenizer);
  const auto texts = pipeline_texts(10);
  std::size_t steps = 0;
  const auto failure = for_each_token_batch(*tokenizer, texts, 3, 2, short_pipeline_sequence,
                                            [&](std::span<const std::string>, const TokenBatch&) {
                                              ++steps;
                                              return steps == 2 ? std::optional<std::string>("run failed") : std::nullopt;
                                            });
  EXPECT_EQ(failure, std::optional<std::string>("run failed"));
  EXPECT_EQ(steps, 2u);  // the batch tokenised ahead is dropped, never run
}

TEST(TokenBatchPipeline, AStepsExceptionReachesTheCaller) {
  const auto tokenizer = open_pipeline_tokenizer();
  ASSERT_TRUE(tokenizer);
  const auto texts = pipeline_texts(10);
  std::size_t steps = 0;
  EXPECT_THROW(for_each_token_batch(*tokenizer, texts, 3, 2, short_pipeline_sequence,
                                    [&](std::span<const std::string>, const TokenBatch&) -> std::optional<std::string> {
                                      ++steps;
                                      throw std::runtime_error("model broke");
                                    }),
               std::runtime_error);
  EXPECT_EQ(steps, 1u);
}

// The batch ahead is made on another thread while the step runs: its failure must still come after the step
// of the batch before it, and no step may run after it.
TEST(TokenBatchPipeline, AnExceptionMakingTheBatchAheadReachesTheCallerAfterTheCurrentStep) {
  const auto tokenizer = open_pipeline_tokenizer();
  ASSERT_TRUE(tokenizer);
  const auto texts = pipeline_texts(10);
  std::atomic<int> sequences = 0;
  std::size_t steps = 0;
  EXPECT_THROW(for_each_token_batch(
                   *tokenizer, texts, 3, 2,
                   [&](TokenIds ids) {
                     // The first batch's three are made before the walk starts; the next batch's first one fails.
                     if (++sequences > 3) throw std::runtime_error("no room for the sequence");
                     return short_pipeline_sequence(std::move(ids));
                   },
                   [&](std::span<const std::string>, const TokenBatch&) -> std::optional<std::string> {
                     ++steps;
                     return std::nullopt;
                   }),
               std::runtime_error);
  EXPECT_EQ(steps, 1u);
}

}  // namespace
}  // namespace orlix::ai::onnx
