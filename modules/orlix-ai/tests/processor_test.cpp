// The AI processor over the loopback fake Interactions API and the in-memory model runner: structured
// extraction with its fallback, the passage embedding and its shared embedder, list-operation detection and
// the selection transform.
#include "orlix/ai/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <limits>
#include <thread>

#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/prompts.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/net/curl_http_client.h"

namespace orlix::ai {
namespace {

using namespace std::chrono_literals;
using net::testing::TestHttpReply;
using testing::FakeLanguageModelServer;
using testing::FakeModelRunner;

// Gives a value to the keys that the minimal reply leaves out, except `workout_data`, which is an
// explicit null. The tag names, the hint and the single fact are compared literally further down,
// so an edit here must be carried there.
constexpr std::string_view kFullReply = R"({
  "title": "Sprint planning", "summary": "Scope agreed.", "content_type": "meeting", "project_hint": "Atlas",
  "tags": [{"name": "planning", "confidence": 0.9, "category": "topic"},
           {"name": "Atlas", "confidence": 0.8, "category": "project"}],
  "action_items": [{"text": "Send the plan", "assignee": "Ana", "due_date": null, "priority": "high"}],
  "people": ["Ana"], "sentiment": "positive",
  "facts": [{"subject": "Ana", "predicate": "leads", "value": "Atlas", "confidence": 0.7}],
  "workout_data": null
})";

// Omits `project_hint`, `facts` and `workout_data`, and is still accepted: those three are
// optional for the reader, and the tests rely on their absence giving empty values.
constexpr std::string_view kMinimalReply =
    R"({"title":"T","summary":"S","content_type":"idea","tags":[],"action_items":[],"people":[],)"
    R"("sentiment":"neutral"})";

// Ends just before the parser's own detail, so tests compare it with starts_with or append the
// detail they expect.
constexpr std::string_view kStructuredFailure = "gemini provider error (Ambiguous): Failed to parse structured response: ";

// One processor whose client talks to the fake server and whose embedder comes from the in-memory runner;
// every load goes through a counting loader.
class ProcessorTest : public ::testing::Test {
 protected:
  // The processor is built in the body, once the other members exist, since it needs the server's
  // endpoint, the clock and a loader that captures `this`. Construction loads no embedder; the
  // loader first runs when an embedder is asked for, so a test can still configure the runner
  // beforehand.
  ProcessorTest() {
    // The token limit and the thinking level reappear in the `generation_config` of the requests,
    // where the extraction and list-detection tests check them. The endpoint sends the traffic to
    // the fake server.
    auto client = GeminiClient::create({.api_key = "processor-test-key",
                                        .model = "gemini-2.5-flash",
                                        .endpoint = model_.endpoint(),
                                        .thinking_level = "low",
                                        .max_output_tokens = 8192,
                                        .timeout = 5s},
                                       std::make_shared<net::CurlHttpClient>());
    EXPECT_TRUE(client);
    processor_ = std::make_unique<AiProcessor>(*client, [this] { return load(); }, clock_);
  }

  // Stands in for the real loader. The attempt is counted before anything can block or fail, so
  // `loads_` counts attempts and not successes.
  Result<std::shared_ptr<Embedder>> load() {
    ++loads_;
    // Runs on the thread that loads, before the runner is touched, which lets a test hold several
    // loads at this point.
    if (on_load_) on_load_();
    auto model = runner_->load_embedding_model({});
    // The runner reports plain text, which is wrapped here in the error type that the processor
    // passes on to its caller.
    if (!model) return error::Error::ai_processing("Failed to initialize embedding model (ONNX Runtime): " + model.error());
    return std::make_shared<Embedder>(std::move(*model));
  }

  // The "input" of the n-th request.
  std::string sent_input(std::size_t n = 0) const {
    const auto bodies = model_.request_bodies();
    // A request that was never sent reads as an empty string, so the calling test fails on a text
    // comparison and not on an index out of range.
    return n < bodies.size() ? bodies[n].value("input", "") : "";
  }

  // Keeps only the warnings captured by the fixture, in the order they were logged. Tests that run
  // several cases in a loop use a capture of their own to count per case.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& line : logs_.lines()) {
      if (line.level == log::Level::Warn) out.push_back(line.message);
    }
    return out;
  }

  log::testing::LogCapture logs_{"orlix_ai::processor"};
  FakeLanguageModelServer model_;
  std::shared_ptr<FakeModelRunner> runner_ = std::make_shared<FakeModelRunner>();
  // Atomic because two threads can be inside the loader at once, as in the test with two first
  // calls.
  std::atomic<int> loads_ = 0;
  std::function<void()> on_load_;
  // Set by tests after the processor has been built, and the processor sees the new time.
  time::testing::ManualClock clock_;
  // Declared last and therefore destroyed first, while the clock, the runner and the server that
  // it works with still exist.
  std::unique_ptr<AiProcessor> processor_;
};

// A reply that does not parse and a provider that fails end the same way for the caller: a usable
// result built from the transcript, plus one warning. The fenced case shows that a Markdown fence
// around valid JSON is not stripped, and the "note" case that an unknown content type rejects the
// whole reply. In the provider case the body "oops" appears in the warning only as its length, 4
// chars.
TEST_F(ProcessorTest, ExtractionReadsTheReplyOrFallsBack) {
  const struct {
    const char* name;
    TestHttpReply reply;
    std::string title;     // "" when the fallback is expected
    std::string warning;   // the start of the one warning of a fallback
  } cases[] = {
      {"valid", FakeLanguageModelServer::text_reply(kFullReply), "Sprint planning", ""},
      {"no_facts_no_workout", FakeLanguageModelServer::text_reply(kMinimalReply), "T", ""},
      {"content_type_outside_the_enumeration",
       FakeLanguageModelServer::text_reply(R"({"title":"T","summary":"S","content_type":"note","tags":[],)"
                                           R"("action_items":[],"people":[],"sentiment":"neutral"})"),
       "", std::string(kStructuredFailure)},
      {"fenced", FakeLanguageModelServer::text_reply("```json\n" + std::string(kMinimalReply) + "\n```"), "",
       std::string(kStructuredFailure)},
      {"provider_failure", {.status = 500, .body = "oops"}, "",
       "Structured extraction failed, using fallback: gemini provider error (Ambiguous): Interactions API error (500 "
       "Internal Server Error): non-JSON provider error body (4 chars)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case makes the count of warnings start from zero.
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({c.reply});
    // The two-line transcript tells the fallback's fields apart: the title is its first line only,
    // the summary is the whole text.
    const ExtractionResult r = processor_->extract_with_context_at_date("Planning call\nwith Ana", nullptr,
                                                                        time::Date{2024y / 5 / 6});
    std::vector<std::string> warned;
    for (const auto& line : logs.lines()) {
      if (line.level == log::Level::Warn) warned.push_back(line.message);
    }
    // An empty expected title selects the fallback checks below; otherwise the parsed title must
    // come through without a warning.
    if (!c.title.empty()) {
      EXPECT_EQ(r.title, c.title);
      EXPECT_TRUE(warned.empty());
      continue;
    }
    EXPECT_EQ(r.title, "Planning call");
    EXPECT_EQ(r.summary, "Planning call\nwith Ana");
    EXPECT_EQ(r.content_type, NoteContentType::Other);
    ASSERT_EQ(warned.size(), 1u);
    // The parse cases give only the inner error, which begins with "gemini", so the outer prefix
    // is added here. The provider case already spells out the whole warning and begins with
    // "Structured".
    const std::string expected_start =
        c.warning.starts_with("Structured") ? c.warning : "Structured extraction failed, using fallback: " + c.warning;
    EXPECT_TRUE(warned[0].starts_with(expected_start)) << warned[0];
  }
}

// The scripted replies are served in order, so the first call gets the full reply and the second
// the minimal one.
TEST_F(ProcessorTest, ValidReplyIsReturnedAsParsed) {
  model_.script({FakeLanguageModelServer::text_reply(kFullReply), FakeLanguageModelServer::text_reply(kMinimalReply)});
  const ExtractionResult full = processor_->extract_with_context_at_date("t", nullptr, time::Date{2024y / 5 / 6});
  EXPECT_EQ(full.project_hint, "Atlas");
  ASSERT_EQ(full.facts.size(), 1u);
  EXPECT_EQ(full.facts[0].value, "Atlas");
  EXPECT_EQ(full.sentiment, NoteSentiment::Positive);
  const ExtractionResult minimal = processor_->extract_with_context_at_date("t", nullptr, time::Date{2024y / 5 / 6});
  // The keys absent from the minimal reply become an empty list or an empty optional, not a parse
  // failure.
  EXPECT_TRUE(minimal.facts.empty());
  EXPECT_FALSE(minimal.workout_data.has_value());
  EXPECT_FALSE(minimal.project_hint.has_value());
}

// The limits are 60 characters for the title and 200 for the summary, counted in characters and
// not in bytes. The title is the first line, without its line ending but with its trailing spaces,
// and "Note vocale" replaces an empty one.
TEST(FallbackExtraction, TitleAndSummaryCountCharacters) {
  const std::string hundred(100, 'a');
  const std::string e_acute = "\xC3\xA9";
  std::string multibyte;
  // Seventy characters of two bytes make 140 bytes. The title keeps 60 of them, which is 120
  // bytes; the summary keeps all 70, as they are below 200.
  for (int i = 0; i < 70; ++i) multibyte += e_acute;
  const struct {
    const char* name;
    std::string transcript;
    std::string title;
    std::size_t summary_bytes;
  } cases[] = {
      {"leading_line_feed", "\nSecond line", "Note vocale", 12},
      {"empty", "", "Note vocale", 0},
      {"crlf_first_line", "Budget  \r\nrest", "Budget  ", 14},
      {"hundred_character_line_cut_to_60", hundred + "\nmore", std::string(60, 'a'), 105},
      {"five_hundred_characters_summarised_in_200", std::string(500, 'x'), std::string(60, 'x'), 200},
      {"multibyte_characters_kept_whole", multibyte, multibyte.substr(0, 120), 140},
  };
  // The expected summary length is in bytes so that it can be given to substr. For the CRLF case
  // it is 8 for "Budget" and two spaces, 2 for the line ending and 4 for "rest", so 14: the
  // summary keeps the line ending that the title drops. The cut line gives 100 + 1 + 4 = 105,
  // still under the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExtractionResult r = fallback_extraction(c.transcript);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.summary, c.transcript.substr(0, c.summary_bytes));
    EXPECT_EQ(r.content_type, NoteContentType::Other);
    EXPECT_EQ(r.sentiment, NoteSentiment::Neutral);
    EXPECT_TRUE(r.tags.empty() && r.action_items.empty() && r.people.empty() && r.facts.empty());
    EXPECT_FALSE(r.project_hint || r.workout_data);
  }
}

// Sends three requests that differ only in the context: one with a note, one that renders to
// nothing, and a null pointer. The sentence depends on whether a context was passed, not on
// whether it has any text.
TEST_F(ProcessorTest, TheContextSentenceComesWithAContextOnly) {
  model_.script({FakeLanguageModelServer::text_reply(kMinimalReply), FakeLanguageModelServer::text_reply(kMinimalReply),
                 FakeLanguageModelServer::text_reply(kMinimalReply)});
  const auto with_note = MemoryContext{}.with_notes({{.title = "Atlas kickoff", .summary = "Scope", .date = "2024-05-01"}});
  // A default-built context holds no notes, yet its address is not null, which is the difference
  // under test.
  const MemoryContext renders_empty;
  (void)processor_->extract_with_context_at_date("t", &with_note, time::Date{2024y / 5 / 6});
  (void)processor_->extract_with_context_at_date("t", &renders_empty, time::Date{2024y / 5 / 6});
  (void)processor_->extract_with_context_at_date("t", nullptr, time::Date{2024y / 5 / 6});
  const std::string sentence = "Use the context to identify references to known people, projects, or topics.\n\n";
  EXPECT_TRUE(sent_input(0).starts_with(sentence + "You have access to the following context")) << sent_input(0);
  EXPECT_NE(sent_input(0).find("Atlas kickoff"), std::string::npos);
  // With the empty context the sentence is followed directly by the analyst prompt, with no
  // context block in between.
  EXPECT_TRUE(sent_input(1).starts_with(sentence + "You are an expert note analyst.")) << sent_input(1);
  EXPECT_TRUE(sent_input(2).starts_with("You are an expert note analyst.")) << sent_input(2);

  // Index 2 is the call without a context. Its prompt travels in `input`, and no
  // `system_instruction` key is sent.
  const json::Value body = model_.request_bodies()[2];
  EXPECT_EQ(body["generation_config"], (json::Value{{"max_output_tokens", 8192}, {"thinking_level", "low"}}));
  EXPECT_EQ(body["response_format"]["schema"], json::parse_value(prompts::EXTRACT_RESPONSE_SCHEMA).value());
  EXPECT_FALSE(body.contains("system_instruction"));
}

TEST_F(ProcessorTest, WithoutADateTheClocksLocalDayIsUsed) {
  // Must stay in scope until the call below has returned, since the local day is computed during
  // that call.
  time::testing::ZoneScope zone("Europe/Paris");
  // Half past eleven in the evening in UTC is 00:30 on the next day in Paris, which is one hour
  // ahead in early March. The two dates therefore differ, and the pair of checks below can tell
  // local time from UTC.
  clock_.set(time::parse_rfc3339("2024-03-10T23:30:00Z").value());  // already the 11th in Paris
  model_.script({FakeLanguageModelServer::text_reply(kMinimalReply)});
  (void)processor_->extract_with_context_at_date("t", nullptr, std::nullopt);
  EXPECT_NE(sent_input().find("2024-03-11"), std::string::npos);
  EXPECT_EQ(sent_input().find("2024-03-10"), std::string::npos);
}

TEST_F(ProcessorTest, ProcessingJoinsTheExtractionAndThePassageEmbedding) {
  // A fixed vector of 384 floats makes the expected bytes computable: 384 × 4 = 1536.
  runner_->set_vector_of([](const std::string&) { return std::vector<float>(384, 0.5f); });
  model_.script({FakeLanguageModelServer::text_reply(kFullReply)});
  auto r = processor_->process_with_context("Planning call", nullptr);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->title, "Sprint planning");
  EXPECT_EQ(r->tag_names(), (std::vector<std::string>{"planning", "Atlas"}));
  ASSERT_EQ(r->embedding.size(), 1536u);
  EXPECT_EQ(r->embedding, embedding_to_bytes(std::vector<float>(384, 0.5f)));
  // One run with one text: the transcript itself is embedded, not the title or summary from the
  // reply, and it carries the "passage: " prefix.
  EXPECT_EQ(runner_->embed_calls(), (std::vector<std::vector<std::string>>{{"passage: Planning call"}}));
  // The elapsed time varies, so only the start is compared; find returning 0 means that the
  // message begins with this text.
  EXPECT_EQ(logs_.lines().back().message.find("AI processing complete in "), 0u) << logs_.lines().back().message;
}

// A failed extraction does not fail the processing as a whole. The result has the fallback's title
// and no tags, while the embedding is made locally and keeps its full size.
TEST_F(ProcessorTest, AnUnreachableModelStillGivesTheFallbackAndAFullEmbedding) {
  model_.script({{.status = 503, .body = "down"}});
  auto r = processor_->process_with_context_at_date("Idea: a lighter backpack", nullptr, time::Date{2024y / 5 / 6});
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->title, "Idea: a lighter backpack");
  EXPECT_EQ(r->embedding.size(), 1536u);
  EXPECT_TRUE(r->tag_names().empty());
}

// The embedder is obtained before the model is asked, so a load failure ends the processing early
// and the scripted reply stays unused.
TEST_F(ProcessorTest, AnEmbedderThatCannotLoadSendsNoRequest) {
  runner_->fail_loads_with("model files missing");
  model_.script({FakeLanguageModelServer::text_reply(kMinimalReply)});
  auto r = processor_->process_with_context_at_date("t", nullptr, time::Date{2024y / 5 / 6});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "AI processing error: Failed to initialize embedding model (ONNX Runtime): model files missing");
  EXPECT_EQ(model_.request_count(), 0u);

  // Clearing the failure lets the same processor try again. The count of 2 below is one failed
  // attempt plus one that succeeded.
  runner_->fail_loads_with(std::nullopt);
  EXPECT_TRUE(processor_->get_embedder()) << "a failed load stores nothing";
  EXPECT_EQ(loads_, 2);
}

// Unlike a failed extraction, a failed embedding has no fallback: the whole call returns the
// error, even though the reply was good. The single request shows that the embedder had loaded and
// that only its run failed.
TEST_F(ProcessorTest, AFailedEmbeddingIsReturnedAfterTheRequestWasAnswered) {
  runner_->fail_runs_with("out of memory");
  model_.script({FakeLanguageModelServer::text_reply(kFullReply)});
  auto r = processor_->process_with_context_at_date("t", nullptr, time::Date{2024y / 5 / 6});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "AI processing error: Embedding failed: out of memory");
  EXPECT_EQ(model_.request_count(), 1u);
}

// Loading is not serialized: two callers that find no embedder each load one, and the one stored
// first is handed to both. The other is dropped, so callers may compare and share the pointer.
TEST_F(ProcessorTest, TwoFirstCallsBothLoadAndShareTheEmbedderStoredFirst) {
  std::latch both_loading(2);
  // Each load waits here until the other has arrived, which forces the overlap. If the processor
  // held a lock while loading, the second caller could not get here and the test would hang.
  on_load_ = [&] { both_loading.arrive_and_wait(); };
  // Both results start as errors, so a thread that never wrote its result would fail the check
  // below.
  Result<std::shared_ptr<Embedder>> first = error::Error::validation("unset");
  Result<std::shared_ptr<Embedder>> second = error::Error::validation("unset");
  {
    // Each thread writes its own variable, and jthread joins at the end of the block, so the
    // results can be read afterwards without a lock.
    std::jthread a([&] { first = processor_->get_embedder(); });
    std::jthread b([&] { second = processor_->get_embedder(); });
  }
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(loads_, 2);
  // The latch has already counted down to zero and must not be counted down again, so the hook is
  // removed before the next call. That call is expected to find the stored embedder and leave the
  // count at 2.
  on_load_ = nullptr;
  auto third = processor_->get_embedder();
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, *first);
  EXPECT_EQ(loads_, 2);
}

// Absent values are written as null and not left out, and empty lists as []. JSON has no infinity,
// so the infinite distance of the second exercise also becomes null.
TEST(WorkoutDataSerialize, WritesEveryKeyWithNullsAndSortedKeys) {
  WorkoutData workout{.exercises = {{.name = "Squat", .sets = 3, .reps = 5, .weight_kg = 82.5f},
                                    {.name = "Row", .distance_meters = std::numeric_limits<float>::infinity()}},
                      .perceived_effort = PerceivedEffort::Hard};
  EXPECT_EQ(json::json_value_to_string(WorkoutData::serialize(workout)),
            R"({"blocks":[],"duration_minutes":null,"exercises":[)"
            R"({"calories":null,"distance_meters":null,"duration_seconds":null,"height_meters":null,"name":"Squat",)"
            R"("notes":null,"reps":5,"sets":3,"weight_kg":82.5},)"
            R"({"calories":null,"distance_meters":null,"duration_seconds":null,"height_meters":null,"name":"Row",)"
            R"("notes":null,"reps":null,"sets":null,"weight_kg":null}],"perceived_effort":"hard","workout_date":null})");

  // Covers the block form. An item names its movement under `exercise`, where an entry of
  // `exercises` uses `name`, and it has no `sets` key; the repetition is held by the `rounds` of
  // the block.
  WorkoutData circuit{.blocks = {{.label = std::nullopt, .rounds = 4, .items = {{.exercise = "Burpee", .reps = 10}}}},
                      .duration_minutes = 20, .workout_date = "2024-05-06"};
  EXPECT_EQ(json::json_value_to_string(WorkoutData::serialize(circuit)),
            R"({"blocks":[{"items":[{"calories":null,"distance_meters":null,"duration_seconds":null,)"
            R"("exercise":"Burpee","height_meters":null,"notes":null,"reps":10,"weight_kg":null}],)"
            R"("label":null,"rounds":4}],"duration_minutes":20,"exercises":[],"perceived_effort":null,)"
            R"("workout_date":"2024-05-06"})");
}

TEST_F(ProcessorTest, ListOperationsAreReadAsGivenOrDroppedWithOneWarning) {
  const std::vector<std::string> lists = {"groceries", "books"};
  const struct {
    const char* name;
    std::string reply;
    std::size_t operations;
    bool warned;
  } cases[] = {
      {"valid",
       R"({"operations":[{"action":"add_item","list":null,"item":"milk"},)"
       R"({"action":"create_list","list":"Films","list_type":"ideas"}],"confidence":1.5,"extra":true})",
       2, false},
      {"no_confidence", R"({"operations":[{"action":"add_item","item":"milk"}]})", 0, true},
      {"unknown_action", R"({"operations":[{"action":"add_item","item":"a"},{"action":"add","item":"b"}],)"
                         R"("confidence":0.9})",
       0, true},
      {"fenced", "```json\n{\"operations\":[],\"confidence\":0}\n```", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({FakeLanguageModelServer::text_reply(c.reply)});
    const ListOperationsResult r = processor_->detect_list_operations("Add milk", lists, "Inbox", nullptr);
    EXPECT_EQ(r.operations.size(), c.operations);
    // Counts captured lines of any level, so a successful detection must log nothing here, unlike
    // the detection of project operations.
    EXPECT_EQ(logs.lines().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(r.confidence, 0.0f);
      EXPECT_TRUE(logs.lines()[0].message.starts_with(std::string("List operations extraction failed: ") +
                                                     std::string(kStructuredFailure)))
          << logs.lines()[0].message;
      continue;
    }
    EXPECT_EQ(r.confidence, 1.5f);
    EXPECT_EQ(r.operations[0].action, ListOperationAction::AddItem);
    EXPECT_FALSE(r.operations[0].list.has_value()) << "null stays absent; the default list is chosen later";
    EXPECT_EQ(r.operations[0].item, "milk");
    EXPECT_EQ(r.operations[1].list_type, "ideas");
  }
  // The cases pass the same arguments and differ only in the reply, so the first request stands
  // for the others.
  const json::Value body = model_.request_bodies()[0];
  EXPECT_EQ(body["generation_config"], (json::Value{{"max_output_tokens", 8192}, {"thinking_level", "low"}}));
  EXPECT_EQ(body["response_format"]["schema"], gemini::default_object_schema());
  EXPECT_EQ(body["input"], prompts::format_list_operations("Add milk", lists, "Inbox"));
}

// A provider failure takes the same path as an unreadable reply: an empty result and one warning,
// with no error for the caller to handle.
TEST_F(ProcessorTest, ListOperationsOfAnUnreachableModelAreEmpty) {
  model_.script({{.status = 429, .body = "{}"}});
  const ListOperationsResult r = processor_->detect_list_operations("Add milk", {}, "Inbox", nullptr);
  EXPECT_TRUE(r.operations.empty());
  EXPECT_EQ(warnings().size(), 1u);
}

// Follows the same rule as the extraction, with a sentence of its own. The comparison is for the
// full input, so an empty context may add nothing between the sentence and the prompt.
TEST_F(ProcessorTest, ListOperationsWithAnEmptyContextKeepTheSentence) {
  model_.script({FakeLanguageModelServer::text_reply(R"({"operations":[],"confidence":0.0})")});
  const MemoryContext renders_empty;
  (void)processor_->detect_list_operations("Add milk", {}, "Inbox", &renders_empty);
  EXPECT_EQ(sent_input(), "Use the context to resolve list names and item references.\n\n" +
                              prompts::format_list_operations("Add milk", {}, "Inbox"));
}

TEST_F(ProcessorTest, ProjectOperationsAreReadOrEmptyWithOneWarning) {
  const std::vector<std::string> projects = {"App Mobile"};
  // Late in the evening in UTC, so that a day taken from a zone ahead of UTC, such as Paris, would
  // be the 11th and not the 10th.
  clock_.set(time::parse_rfc3339("2024-03-10T23:30:00Z").value());
  const struct {
    const char* name;
    std::string reply;
    std::size_t operations;
    bool warned;
  } cases[] = {
      {"valid",
       R"({"operations":[{"action":"link","project_name":"App Mobile","confidence":0.85}],)"
       R"("project_hint":"App Mobile","confidence":0.85})",
       1, false},
      {"no_confidence", R"({"operations":[],"project_hint":null})", 0, true},
      {"fenced", "```json\n{\"operations\":[],\"confidence\":0.9}\n```", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({FakeLanguageModelServer::text_reply(c.reply)});
    const ProjectOperationsResult r = processor_->detect_project_operations("link to app mobile", projects, nullptr);
    EXPECT_EQ(r.operations.size(), c.operations);
    // Both outcomes log exactly one line: a summary of what was detected, or a warning. The
    // `warned` flag therefore chooses which text to expect and not how many lines.
    ASSERT_EQ(logs.lines().size(), 1u);
    if (c.warned) {
      EXPECT_EQ(r.confidence, 0.0f);
      // The hint is dropped together with the operations when the reply cannot be read.
      EXPECT_FALSE(r.project_hint.has_value());
      EXPECT_TRUE(logs.lines()[0].message.starts_with("Project operations extraction failed: "));
      continue;
    }
    EXPECT_EQ(r.operations[0].action, ProjectOperationAction::Link);
    EXPECT_EQ(logs.lines()[0].message, "Project operations detected: 1 operations, hint: Some(\"App Mobile\")");
  }
  const json::Value body = model_.request_bodies()[0];
  EXPECT_EQ(body["response_format"]["schema"], gemini::default_object_schema());
  // "Today" is the UTC date of the processor's clock.
  const time::Date utc_day{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{10}};
  // The prompt is rebuilt with the 10th, the UTC day. The extraction differs here, as it falls
  // back on the local day.
  EXPECT_EQ(body["input"], prompts::format_project_operations("link to app mobile", projects, utc_day));
}

TEST_F(ProcessorTest, SelectionTransformFillsTheInstructionAfterTheSelection) {
  model_.script({FakeLanguageModelServer::text_reply(
      R"({"transformed_text":"Bonjour","confidence":1.5,"action_applied":"Translated to French","note":1})")});
  // The selection contains the literal marker {instruction} to fix the order of the replacements.
  // The selection is inserted first and the instruction second, so the marker inside the selection
  // is filled as well.
  auto r = processor_->transform_selection("Hello {instruction}", "Translate to French");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->transformed_text, "Bonjour");
  EXPECT_EQ(r->confidence, 1.5f);
  EXPECT_EQ(r->action_applied, "Translated to French");
  // The log line prints the confidence with two decimals, while the value returned stays as
  // received, above 1.
  EXPECT_EQ(logs_.messages().back(), "Ask Mode transform: action='Translated to French', confidence=1.50");

  const json::Value body = model_.request_bodies()[0];
  const std::string input = body["input"];
  EXPECT_NE(input.find("<SELECTED_TEXT>\nHello Translate to French\n</SELECTED_TEXT>"), std::string::npos);
  EXPECT_TRUE(input.ends_with("## Voice Instruction\nTranslate to French")) << input;
  EXPECT_EQ(input.find("{selected_text}"), std::string::npos);
  // This call replaces the client's settings of 8192 and "low" with its own smaller limit and
  // lower thinking level.
  EXPECT_EQ(body["generation_config"], (json::Value{{"max_output_tokens", 2048}, {"thinking_level", "minimal"}}));
  EXPECT_EQ(body["response_format"]["schema"], prompts::ask_mode_json_schema());
}

// The transform has no fallback result: the caller gets the error itself, whether the reply lacks
// a key or the provider refuses the request.
TEST_F(ProcessorTest, SelectionTransformReturnsItsFailures) {
  model_.script({FakeLanguageModelServer::text_reply(R"({"transformed_text":"x","confidence":0.9})"),
                 {.status = 400, .body = "bad"}});
  auto missing = processor_->transform_selection("text", "fix");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with(std::string(kStructuredFailure) +
                                                      "missing field `action_applied`"))
      << missing.error().to_string();
  auto refused = processor_->transform_selection("text", "fix");
  ASSERT_FALSE(refused);
  // Status 400 is classed as Terminal, whereas the status 500 in the extraction test is reported
  // as Ambiguous.
  EXPECT_EQ(refused.error().provider_failure()->failure_class, error::ProviderFailureClass::Terminal);
  // Each failure is logged once, in call order, with the same text as the error returned.
  const auto warned = warnings();
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_EQ(warned[0], "Ask Mode transform failed: " + missing.error().to_string());
  EXPECT_EQ(warned[1], "Ask Mode transform failed: " + refused.error().to_string());
}

}  // namespace
}  // namespace orlix::ai
