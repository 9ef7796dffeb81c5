/*
 * Pins the exact text sent to the relay, the URLs that may carry a token, the error texts a live
 * session reports, and how provider messages turn into a transcript and a preview. The
 * table-driven tests put the row's name, URL or text in the trace, so a failure points at its row.
 * The provider tests feed parsed JSON to handle_live_provider_message, which reports through its
 * status, the result and the preview that the fixture owns. Those three members outlive a single
 * message, so a message is judged against what the earlier ones left behind.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud_live/cloud_live_errors.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "cloud_live/live_provider_message.h"
#include "cloud_live/relay_messages.h"

namespace orlix::cloud_live {
namespace {

// Whole strings are compared, so the key order and an explicit null for an absent value are part
// of the expectation. Absent and empty stay distinct: no vocabulary gives null, an empty one gives
// []. In the audio row, samples 1 and -1 become the bytes 01 00 FF FF, which are AQD//w== in
// base64.
TEST(RelayMessages, WireTexts) {
  struct Case {
    const char* name;
    std::string actual, expected;
  } const cases[] = {
      {"start_without_values", relay_start_message(std::nullopt, std::nullopt),
       R"({"language":null,"type":"start","vocabulary":null})"},
      {"start_with_values", relay_start_message("fr", std::vector<std::string>{"Orlix", "Ada \"L\""}),
       R"({"language":"fr","type":"start","vocabulary":["Orlix","Ada \"L\""]})"},
      {"start_with_empty_vocabulary", relay_start_message("", std::vector<std::string>{}),
       R"({"language":"","type":"start","vocabulary":[]})"},
      {"audio_is_little_endian_base64", relay_audio_message(std::vector<std::int16_t>{1, -1}),
       R"({"data":"AQD//w==","type":"audio_chunk"})"},
      {"empty_audio", relay_audio_message({}), R"({"data":"","type":"audio_chunk"})"},
      {"stop", relay_stop_message(), R"({"type":"stop"})"},
      {"abort", relay_abort_message(), R"({"type":"abort"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(RelayMessages, TokenGoesOnlyEncryptedOrToThisMachine) {
  struct Case {
    const char* url;
    bool allowed;
  } const cases[] = {
      {"wss://api.orlix.app/api/cloud/transcribe/live", true},
      {"ws://127.0.0.1:8080/api/cloud/transcribe/live", true},
      {"ws://localhost/api/cloud/transcribe/live", true},
      {"ws://api.orlix.app/api/cloud/transcribe/live", false},
      {"ws://10.0.0.1/live", false},
      {"http://127.0.0.1/live", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(relay_may_carry_token(c.url), c.allowed);
  }
}

// Each backend error's text, and whether a mint failing with it refused the token (a refreshed one may start).
TEST(CloudLiveErrors, MapsBackendErrors) {
  using cloud::CloudError;
  constexpr auto kRefused = StartFailureKind::TokenRefused;
  constexpr auto kFailed = StartFailureKind::Failed;
  // The kind follows the error's type and not its wording: the server error whose text says "HTTP
  // 403: unauthorized" is still kFailed, while not_authenticated and session_expired are kRefused.
  struct Case {
    CloudError in;
    std::string expected;
    StartFailureKind mint_kind;
  } const cases[] = {
      {CloudError::not_authenticated(), "Service not available: Not authenticated", kRefused},
      {CloudError::session_expired(), "Service not available: Session expired", kRefused},
      {CloudError::account_changed(), "Service not available: Account changed while the request was in flight",
       kFailed},
      {CloudError::privacy_changed(), "Service not available: Privacy settings changed while processing", kFailed},
      {CloudError::service_unavailable("busy"), "External service error: busy", kFailed},
      {CloudError::network("refused"), "Network error: refused", kFailed},
      {CloudError::server("HTTP 500: boom"), "External service error: HTTP 500: boom", kFailed},
      {CloudError::server("HTTP 403: unauthorized"), "External service error: HTTP 403: unauthorized", kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(map_cloud_error(c.in).to_string(), c.expected);
    // The same error goes through both paths, and both must give the same text, so the user reads
    // one wording whether the mint failed or a later call did.
    const auto failure = mint_failure(c.in);
    EXPECT_EQ(failure.kind(), c.mint_kind);
    EXPECT_EQ(failure.text(), c.expected);
  }
}

// An io error carries an error code, and its copy becomes an IoMessage that holds only the text.
// The kind therefore changes while to_string stays equal; an error that was text from the start
// comes back equal in full.
TEST(CloudLiveErrors, CopyKeepsTheTextAndTurnsCausesIntoText) {
  const auto io = map_core_error_ref(error::Error::io(std::make_error_code(std::errc::permission_denied)));
  EXPECT_EQ(io.kind(), error::ErrorKind::IoMessage);
  EXPECT_EQ(io.to_string(), error::Error::io(std::make_error_code(std::errc::permission_denied)).to_string());
  const auto plain = map_core_error_ref(error::Error::transcription("boom"));
  EXPECT_EQ(plain, error::Error::transcription("boom"));
}

class ProviderMessageTest : public ::testing::Test {
 protected:
  // Applies `messages` in order and returns every preview published.
  std::vector<std::string> apply(const std::vector<std::string>& messages, Status* last = nullptr) {
    auto watcher = preview.subscribe();
    watcher.borrow_and_update();  // only what these messages publish counts
    std::vector<std::string> published;
    for (const auto& m : messages) {
      auto status = handle_live_provider_message(nlohmann::json::parse(m), preview, sequence, result);
      // Overwritten for each message, so the caller ends up with the status of the last one.
      if (last) *last = status;
      // Read right after each message, which adds at most one entry per message; one that
      // publishes nothing leaves no gap or repeat in the list.
      if (watcher.has_changed()) published.push_back(watcher.borrow_and_update());
    }
    return published;
  }

  live_transcript::LivePreview preview;
  // Taken from the preview, so it must be declared after it: members are initialised in
  // declaration order.
  std::uint64_t sequence = preview.next_sequence();
  LiveReaderResult result;
};

TEST_F(ProviderMessageTest, UpdatesResultAndPreview) {
  // A "final" message replaces the committed text ("old" then "new" gives "new"), while final
  // transcripts append ("a" then "b" gives "a b"). A post-final text replaces it too, unless it is
  // shorter than what is committed. An utterance text of the wrong type, such as 3, blocks the
  // fallback to the transcription text; only a missing one allows it.
  struct Case {
    const char* name;
    std::string committed_before;
    std::vector<std::string> messages;
    std::vector<std::string> published;
    // The partial holds the last message's own text without the committed part: "good" followed by
    // "morning" publishes "good morning" but leaves "morning" here.
    std::string final_transcript, latest_partial;
  } const cases[] = {
      {"partial_is_trimmed", "", {R"({"type":"partial","text":"  hello  "})"}, {"hello"}, "", "hello"},
      {"partial_after_committed_text", "good", {R"({"type":"partial","text":"morning"})"}, {"good morning"},
       "good", "morning"},
      {"final_replaces_committed", "old", {R"({"type":"final","text":"new"})"}, {"new"}, "new", "new"},
      {"blank_final_is_no_text", "kept", {R"({"type":"final","text":"  "})"}, {}, "kept", ""},
      {"final_text_not_a_string", "", {R"({"type":"final","text":5})"}, {}, "", ""},
      {"two_final_transcripts_append",
       "",
       {R"({"type":"transcript","data":{"is_final":true,"utterance":{"text":"a"}}})",
        R"({"type":"transcript","data":{"is_final":true,"utterance":{"text":"b"}}})"},
       {"a", "a b"},
       "a b",
       "b"},
      {"interim_transcript_composes", "a",
       {R"({"type":"transcript","data":{"is_final":false,"utterance":{"text":"b"}}})"}, {"a b"}, "a", "b"},
      {"is_final_must_be_true", "",
       {R"({"type":"transcript","data":{"is_final":"yes","utterance":{"text":"b"}}})"}, {"b"}, "", "b"},
      {"transcription_text_when_utterance_missing", "",
       {R"({"type":"transcript","data":{"transcription":{"text":"t"}}})"}, {"t"}, "", "t"},
      {"utterance_pointer_present_but_not_text", "",
       {R"({"type":"transcript","data":{"utterance":{"text":3},"transcription":{"text":"t"}}})"}, {}, "", ""},
      {"pointer_through_array_is_missing", "",
       {R"({"type":"transcript","data":[{"utterance":{"text":"x"}}]})"}, {}, "", ""},
      {"post_final_joins_utterances", "",
       {R"({"type":"post_final_transcript","data":{"transcription":{"full_transcript":"",
           "utterances":[{"text":"x"},{"text":""},5,{"text":7},{"text":" y "}]}}})"},
       {"x y"}, "x y", "x y"},
      {"post_final_full_transcript_first", "",
       {R"({"type":"post_final_transcript","data":{"transcription":{"full_transcript":"full","text":"t"}}})"},
       {"full"}, "full", "full"},
      {"shorter_post_final_keeps_committed", "a longer committed text",
       {R"({"type":"post_final_transcript","data":{"transcription":{"text":"short"}}})"}, {"short"},
       "a longer committed text", "short"},
      {"unknown_type_ignored", "", {R"({"type":"ready","text":"x"})"}, {}, "", ""},
      {"no_type_ignored", "", {R"({"text":"x"})"}, {}, "", ""},
      {"not_an_object_ignored", "", {R"(["final"])"}, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Naming one field resets the other to its default, so no partial leaks in from the row
    // before. The preview and its sequence carry on through all rows.
    result = LiveReaderResult{.final_transcript = c.committed_before};
    EXPECT_EQ(apply(c.messages), c.published);
    EXPECT_EQ(result.final_transcript, c.final_transcript);
    EXPECT_EQ(result.latest_partial, c.latest_partial);
  }
}

// The second message has no "error" field and must still fail, with the fallback text.
TEST_F(ProviderMessageTest, ErrorMessagesFail) {
  Status status;
  apply({R"({"type":"error","error":"quota exceeded"})"}, &status);
  EXPECT_EQ(status.error().to_string(), "Transcription error: quota exceeded");
  apply({R"({"type":"error"})"}, &status);
  EXPECT_EQ(status.error().to_string(), "Transcription error: Unknown live transcription error");
}

// The fixture took its sequence before supersede, so the handler now works with an outdated one.
// The late text still reaches the result, where the session's owner can read it, but must not
// overwrite what the preview shows.
TEST_F(ProviderMessageTest, StaleSessionUpdatesResultButNotPreview) {
  preview.supersede();  // a take
  EXPECT_EQ(apply({R"({"type":"final","text":"late"})"}), std::vector<std::string>{});
  EXPECT_EQ(result.best_text(), "late");
  EXPECT_EQ(preview.current(), "");
}

// The committed text wins over the partial once trimmed. A blank one counts as absent, and with
// both blank there is no value at all, not an empty string.
TEST(LiveReaderResult, BestText) {
  EXPECT_EQ((LiveReaderResult{" a ", "b"}.best_text()), "a");
  EXPECT_EQ((LiveReaderResult{"  ", " b "}.best_text()), "b");
  EXPECT_EQ((LiveReaderResult{"", "\n"}.best_text()), std::nullopt);
}

}  // namespace
}  // namespace orlix::cloud_live
