// Meeting-transcript cleanup against the fake Interactions API: the 500-byte threshold, the chunk request,
// groups of at most three chunks in flight, and the local text when a chunk fails.
#include "orlix/ai/transcript_cleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/transcript_cleanup.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::ai {
namespace {

using net::testing::TestGate;
using testing::FakeLanguageModelServer;

constexpr long kClientHolders = 1;  // the fixture

// Seven sentences of about 1,500 bytes, each named "chunk-N": every one becomes a chunk of its own.
std::string seven_chunk_transcript() {
  std::string text;
  for (int n = 1; n <= 7; ++n) {
    if (n > 1) text += ". ";
    text += "chunk-" + std::to_string(n);
    for (int i = 0; i < 250; ++i) text += " lorem";
  }
  return text + ".";
}

std::string marker(int n) { return "chunk-" + std::to_string(n); }

// Which chunk the request asked for, 0 when none.
int chunk_of(const json::Value& body) {
  const std::string input = body.value("input", "");
  for (int n = 1; n <= 7; ++n) {
    if (input.find(marker(n)) != std::string::npos) return n;
  }
  return 0;
}

class TranscriptCleanerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(transcript_cleanup::split_into_chunks(processor::remove_fillers_local(seven_), kCleanupChunkLimit).size(),
              7u);
  }

  std::vector<int> chunks_requested() const {
    std::vector<int> out;
    for (const auto& body : model_.request_bodies()) out.push_back(chunk_of(body));
    return out;
  }

  FakeLanguageModelServer model_;
  std::shared_ptr<const GeminiClient> client_ = testing::make_test_client(model_);
  const std::string seven_ = seven_chunk_transcript();
};

TEST_F(TranscriptCleanerTest, OnlyTextsOfAtLeast500BytesGoToTheModel) {
  const struct {
    const char* name;
    std::string raw;
    bool sent;
  } cases[] = {
      {"499_bytes", std::string(499, 'x'), false},
      {"fillers_removed_below_500", "um " + std::string(499, 'x'), false},
      {"500_bytes", std::string(500, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = model_.request_count();
    if (c.sent) model_.script({FakeLanguageModelServer::text_reply(" Cleaned. ")});
    const std::string cleaned = TranscriptCleaner::cleanup_smart(client_, c.raw);
    if (!c.sent) {
      EXPECT_EQ(cleaned, processor::remove_fillers_local(c.raw));
      EXPECT_EQ(model_.request_count(), before);
      continue;
    }
    EXPECT_EQ(cleaned, " Cleaned. ");  // the model's text as it comes
    ASSERT_EQ(model_.request_count(), before + 1);
    const json::Value body = model_.request_bodies().back();
    EXPECT_EQ(body["input"], std::string(TRANSCRIPT_CLEANUP_PROMPT) + c.raw);
    EXPECT_NEAR(body["generation_config"]["temperature"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(body["generation_config"]["max_output_tokens"], 4096);
    EXPECT_FALSE(body["generation_config"].contains("thinking_level"));
    EXPECT_FALSE(body.contains("response_format"));
  }
}

TEST_F(TranscriptCleanerTest, AFailingSingleChunkGivesTheLocalText) {
  log::testing::LogCapture logs("orlix_ai::transcript_cleanup");
  model_.script({{.status = 500, .body = "down"}});
  const std::string raw = "Um, " + std::string(600, 'x');
  EXPECT_EQ(TranscriptCleaner::cleanup_smart(client_, raw), processor::remove_fillers_local(raw));
  ASSERT_EQ(logs.messages().size(), 1u);
  EXPECT_TRUE(logs.messages()[0].starts_with("TranscriptCleaner LLM pass failed, using local only: gemini provider "
                                             "error (Ambiguous): Interactions API error (500"))
      << logs.messages()[0];
}

TEST_F(TranscriptCleanerTest, SevenChunksGoOutInGroupsOfThreeAndComeBackInOrder) {
  std::vector<TestGate*> first_group;
  for (int n = 1; n <= 7; ++n) {
    auto reply = FakeLanguageModelServer::text_reply("clean-" + std::to_string(n));
    if (n <= 3) {
      first_group.push_back(&model_.hold_when(marker(n), reply));
    } else {
      model_.answer_when(marker(n), reply);
    }
  }
  std::string cleaned;
  std::thread call([&] { cleaned = TranscriptCleaner::cleanup_smart(client_, seven_); });
  for (TestGate* gate : first_group) gate->wait_reached();  // the whole first group is in flight at once
  EXPECT_EQ(model_.request_count(), 3u);
  // Finishing last to first changes nothing in the assembled order.
  for (auto it = first_group.rbegin(); it != first_group.rend(); ++it) (*it)->open();
  call.join();

  EXPECT_EQ(cleaned, "clean-1\n\nclean-2\n\nclean-3\n\nclean-4\n\nclean-5\n\nclean-6\n\nclean-7");
  EXPECT_EQ(model_.most_in_flight(), 3u);
  std::vector<int> order = chunks_requested();
  ASSERT_EQ(order.size(), 7u);
  std::sort(order.begin(), order.begin() + 3);
  std::sort(order.begin() + 3, order.begin() + 6);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TranscriptCleanerTest, AFailingChunkStopsLaterGroupsAndGivesTheLocalText) {
  log::testing::LogCapture logs("orlix_ai::transcript_cleanup");
  for (int n = 1; n <= 4; ++n) {
    model_.answer_when(marker(n), FakeLanguageModelServer::text_reply("clean-" + std::to_string(n)));
  }
  model_.answer_when(marker(5), {.status = 500, .body = "chunk five failed"});
  TestGate& sixth = model_.hold_when(marker(6), FakeLanguageModelServer::text_reply("clean-6"));
  model_.answer_when(marker(7), FakeLanguageModelServer::text_reply("clean-7"));

  // Returns without waiting for the sixth chunk, whose reply is still held.
  EXPECT_EQ(TranscriptCleaner::cleanup_smart(client_, seven_), processor::remove_fillers_local(seven_));
  EXPECT_EQ(logs.messages().size(), 1u);

  // The sixth chunk's request still arrives and ends on its own; the seventh is never sent.
  sixth.wait_reached();
  sixth.open();
  testing::wait_for_detached_tasks(client_, kClientHolders);
  std::vector<int> order = chunks_requested();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_LE(model_.most_in_flight(), 3u);
}

}  // namespace
}  // namespace orlix::ai
