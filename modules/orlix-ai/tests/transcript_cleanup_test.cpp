#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/ai/transcript_cleanup.h"
#include "orlix/core/utf8.h"

namespace orlix::ai {
namespace {

using transcript_cleanup::split_into_chunks;

std::vector<std::size_t> sizes(const std::vector<std::string>& chunks) {
  std::vector<std::size_t> out;
  for (const auto& c : chunks) out.push_back(c.size());
  return out;
}

// Sentences of `sentence_bytes` bytes each ("x...x. " with the separator), `count` of them, the last ending in ".".
std::string sentences(std::size_t count, std::size_t sentence_bytes) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += std::string(sentence_bytes - 2, static_cast<char>('a' + i % 26)) + ".";
  }
  return out;
}

TEST(TranscriptCleanupPrompt, IsTheFixedInstructionEndingInABlankLine) {
  EXPECT_EQ(TRANSCRIPT_CLEANUP_PROMPT.size(), 298u);
  EXPECT_TRUE(TRANSCRIPT_CLEANUP_PROMPT.starts_with("Clean up this meeting transcript. Remove filler words"));
  EXPECT_TRUE(TRANSCRIPT_CLEANUP_PROMPT.ends_with("Output only the cleaned transcript, nothing else.\n\n"));
}

TEST(SplitIntoChunks, KeepsATextWithinTheLimitWhole) {
  const std::string at_limit = " " + std::string(1998, 'a') + " ";
  EXPECT_EQ(split_into_chunks(at_limit, 2000), std::vector<std::string>{at_limit});  // untrimmed
  EXPECT_EQ(split_into_chunks("", 2000), std::vector<std::string>{""});
  const std::string blanks(3000, ' ');
  EXPECT_EQ(split_into_chunks(blanks, 2000), std::vector<std::string>{blanks});
}

TEST(SplitIntoChunks, PacksParagraphsWhileTheyFit) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> expect;
  };
  const auto para = [](std::size_t n, char c) { return std::string(n, c); };
  const Case cases[] = {
      {"2001_bytes_are_split", para(1000, 'a') + "\n\n" + para(999, 'b'), {1000, 999}},
      {"1200_and_900_make_two", para(1200, 'a') + "\n\n" + para(900, 'b'), {1200, 900}},
      {"1000_998_500_fill_a_chunk_exactly", para(1000, 'a') + "\n\n" + para(998, 'b') + "\n\n" + para(500, 'c'), {2000, 500}},
      {"blank_paragraphs_are_skipped_and_pieces_trimmed",
       "\n\n  " + para(900, 'a') + " \n\n \n\n\n\n" + para(900, 'b') + "\n\n" + para(900, 'c') + "\n\n", {1802, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sizes(split_into_chunks(c.text, 2000)), c.expect);
  }
  const auto chunks = split_into_chunks(para(1000, 'a') + "\n\n" + para(998, 'b') + "\n\n" + para(500, 'c'), 2000);
  EXPECT_EQ(chunks[0], para(1000, 'a') + "\n\n" + para(998, 'b'));
}

TEST(SplitIntoChunks, CutsALongParagraphAtSentences) {
  // 25 sentences of 100 bytes: 2,499 bytes in one paragraph, then a short one.
  const std::string long_paragraph = sentences(25, 100);
  const auto chunks = split_into_chunks(long_paragraph + "\n\nShort closing paragraph.", 2000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_LE(chunks[0].size(), 2000u);
  // Each sentence keeps its ". "; sentence groups in one chunk are joined by one blank.
  EXPECT_EQ(chunks[0], sentences(20, 100));
  EXPECT_TRUE(chunks[1].ends_with("y..\n\nShort closing paragraph."));
}

TEST(SplitIntoChunks, ALastSentenceEndingInAFullStopGetsTwo) {
  const auto chunks = split_into_chunks(sentences(21, 100), 2000);  // 2,099 bytes
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_TRUE(chunks.back().ends_with("u.."));
}

TEST(SplitIntoChunks, NeverJoinsPiecesThatWouldReachTheLimit) {
  // A 3,000-byte sentence cut into runs of 2,000 and 1,000 bytes, then a last sentence of 1,000 bytes: the
  // second run and that sentence would make 2,001 bytes with their blank, so they stay apart.
  const std::string paragraph = std::string(2998, 'a') + ". " + std::string(998, 'b') + ".";
  const auto chunks = split_into_chunks(paragraph, 2000);
  ASSERT_EQ(sizes(chunks), (std::vector<std::size_t>{2000, 999, 1000}));
  EXPECT_EQ(chunks[2], std::string(998, 'b') + "..");
}

TEST(SplitIntoChunks, CutsASentenceLongerThanTheLimitBetweenCharacters) {
  // 5,000 bytes without ". ", of 2- and 3-byte characters placed so that byte 2,000 falls inside a "€".
  std::string text = "a";
  for (int i = 0; i < 999; ++i) text += "\u00E9\u20AC";
  text += "\u00E9\u00E9";
  ASSERT_EQ(text.size(), 5000u);
  const auto chunks = split_into_chunks(text, 2000);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 1998u);
  std::string joined;
  for (const auto& chunk : chunks) {
    EXPECT_LE(chunk.size(), 2000u);
    EXPECT_TRUE(text::utf8::is_valid(chunk));
    joined += chunk;
  }
  EXPECT_EQ(joined, text + ".");  // the sentence's own ". ", trimmed at the end
}

}  // namespace
}  // namespace orlix::ai
