/*
 * Checks the tokenizer against the SentencePiece library itself, then the functions that frame
 * token ids for the models. The raw library supplies the expected pieces for single texts, and
 * single encoding in turn supplies the expected result for threaded batches. The framing tests
 * need no model file: they use made-up consecutive ids, so a value tells which token survived a
 * cut.
 */
#include "sentencepiece_tokenizer.h"

#include <gtest/gtest.h>
#include <sentencepiece_processor.h>

#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

std::filesystem::path tokenizer_file() {
  return testing::fixture_folder("multilingual-e5-small") / "sentencepiece.bpe.model";
}

TEST(SentencePieceTokenizer, ShiftsPieceIdsByOneAndMapsUnknownToThree) {
  sentencepiece::SentencePieceProcessor raw;
  ASSERT_TRUE(raw.Load(tokenizer_file().string()).ok());
  auto tokenizer = SentencePieceTokenizer::open(tokenizer_file());
  ASSERT_TRUE(tokenizer) << tokenizer.error();

  // "Ж" never occurs in the training text, so it is the unknown piece.
  const std::string text = "La réunion Ж moved to Thursday";
  std::vector<int> pieces;
  ASSERT_TRUE(raw.Encode(text, &pieces).ok());
  auto ids = (*tokenizer)->encode(text);
  ASSERT_TRUE(ids) << ids.error();
  // The sizes must match before the loop indexes both lists by the same position.
  ASSERT_EQ(ids->size(), pieces.size());
  bool saw_unknown = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] == raw.unk_id()) {
      saw_unknown = true;
      EXPECT_EQ((*ids)[i], kUnkId);
    } else {
      EXPECT_EQ((*ids)[i], pieces[i] + 1);
      // A shifted id must stay above kUnkId, or an ordinary piece would be mistaken for a special
      // token.
      EXPECT_GT((*ids)[i], kUnkId);
    }
  }
  // Without this, a text that happened to hold no unknown piece would pass with that branch never
  // tried.
  EXPECT_TRUE(saw_unknown);
}

// Shared out over threads, every text keeps its own ids and its place, whatever the count of texts per thread.
TEST(SentencePieceTokenizer, EncodesABatchOnSeveralThreadsInOrder) {
  auto tokenizer = SentencePieceTokenizer::open(tokenizer_file());
  ASSERT_TRUE(tokenizer) << tokenizer.error();
  std::vector<std::string> texts;
  for (int i = 0; i < 67; ++i) {
    // Every fifth text is empty and the others grow with i, so a result put in the wrong place is
    // noticed.
    texts.push_back(i % 5 == 0 ? std::string() : "note " + std::to_string(i) + " : réunion Ж budget " + std::string(i, 'a'));
  }
  // The combinations include no texts, zero threads, more threads than texts (9 on 64) and uneven
  // shares (67 on 4 leaves 3 over).
  for (const std::size_t count : {0u, 1u, 9u, 67u}) {
    const std::span<const std::string> batch(texts.data(), count);
    for (const unsigned threads : {0u, 1u, 4u, 64u}) {
      SCOPED_TRACE(std::to_string(count) + " texts on " + std::to_string(threads) + " threads");
      auto all = (*tokenizer)->encode_all(batch, threads);
      ASSERT_TRUE(all) << all.error();
      ASSERT_EQ(all->size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ((*all)[i], *(*tokenizer)->encode(batch[i])) << i;
    }
  }
}

TEST(SentencePieceTokenizer, RefusesAFileThatIsNoModel) {
  orlix::testing::TempDir dir;
  orlix::testing::write_file(dir / "bad.model", "not a model");
  EXPECT_FALSE(SentencePieceTokenizer::open(dir / "bad.model"));
}

// Builds n consecutive ids, so count(3, 10) is 10, 11, 12.
TokenIds count(std::size_t n, std::int64_t first) {
  TokenIds ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(first + static_cast<std::int64_t>(i));
  return ids;
}

TEST(TokenSequences, FrameASingleTextAndCutItToTheLimit) {
  EXPECT_EQ(single_sequence({7, 8}, 512), (TokenIds{kBosId, 7, 8, kEosId}));
  EXPECT_EQ(single_sequence({}, 512), (TokenIds{kBosId, kEosId}));
  // The ids run from 10 to 609. The begin and end tokens take two of the 512 places, so ids 10 to
  // 519 stay, at positions 1 to 510.
  const auto cut = single_sequence(count(600, 10), 512);
  ASSERT_EQ(cut.size(), 512u);
  EXPECT_EQ(cut[510], 10 + 509);  // the first 510 pieces are kept
  EXPECT_EQ(cut.back(), kEosId);
}

TEST(TokenSequences, FrameAPairAndCutItsLongerSideFirst) {
  EXPECT_EQ(pair_sequence({5}, {6, 7}, 512), (TokenIds{kBosId, 5, kEosId, kEosId, 6, 7, kEosId}));
  struct Case {
    const char* name;
    std::size_t query, document, max, kept_query, kept_document;
  };
  // Four framing tokens leave 508 places of 512. A query of 10 leaves 498 for the document, while
  // 400 and 300 are both cut to 254. With a limit of 15 there are 11 places for 6 + 6, and the
  // document gives up the one too many.
  const Case cases[] = {
      {"fits", 10, 20, 512, 10, 20},
      {"long document is cut alone", 10, 600, 512, 10, 498},
      {"long query is cut alone", 600, 10, 512, 498, 10},
      {"both long end equal", 400, 300, 512, 254, 254},
      {"tie cuts the document", 6, 6, 15, 6, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ids = pair_sequence(count(c.query, 1000), count(c.document, 5000), c.max);
    ASSERT_EQ(ids.size(), c.kept_query + c.kept_document + 4);
    // The begin token holds position 0, so the last kept query id sits at index kept_query: for
    // "fits" that is ids[10] = 1009.
    EXPECT_EQ(ids[c.kept_query], c.kept_query == 0 ? kBosId : 1000 + static_cast<std::int64_t>(c.kept_query) - 1);
    EXPECT_EQ(ids[c.kept_query + 1], kEosId);
    EXPECT_EQ(ids[c.kept_query + 2], kEosId);
    // The last kept document id comes just before the closing token: for "long document is cut
    // alone" that is ids[510] = 5497.
    EXPECT_EQ(ids[ids.size() - 2], 5000 + static_cast<std::int64_t>(c.kept_document) - 1);
  }
}

}  // namespace
}  // namespace orlix::ai::onnx
