// The core extraction cascade against the shared fake backend and the fake language model: which stage
// answers, what stops the cascade (a privacy change, an account switch) and what only falls back.
#include "enrichment/extraction_cascade.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/testing/fake_account_session.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/net/curl_http_client.h"
#include "support/fake_backend.h"
#include "support/recording_steady_clock.h"

namespace orlix::enrichment {
namespace {

using namespace std::chrono_literals;
using net::testing::TestHttpReply;

// Both kinds of log capture in this suite are opened on this target, so a check for silence or for
// an exact message list speaks of the cascade's own target and not of the HTTP client or the
// fakes.
constexpr std::string_view kExtractionTarget = "orlix_desktop::commands::extraction";
constexpr std::string_view kTranscript = "Shopping list: milk, eggs, bread";

// The title and the prompt version are fixed so that a test can tell the backend's answer from the
// rules' record, whose version is "heuristic-v1". The content type is pasted into the JSON
// unescaped, so it must be a plain word such as "idea".
TestHttpReply extract_reply(std::string_view content_type) {
  return {.status = 200,
          .headers = {{"Content-Type", "application/json"}},
          .body = std::string(R"({"title":"Groceries","summary":"Milk and eggs","content_type":")") +
                  std::string(content_type) +
                  R"(","tags":[{"name":"shopping","confidence":0.9,"category":"topic"}],)"
                  R"("action_items":[],"prompt_version":"cloud-v7"})"};
}

// Holds one fake backend, a client aimed at it and a processing scope that is valid at the start.
// Tests make the scope stale by changing `privacy` or `account`, before the run or from a hook in
// the middle of a request, and then look at which stage answered. The members depend on each other
// in declaration order.
class ExtractionCascadeTest : public ::testing::Test {
 protected:
  // Each argument switches a part of the cascade off when it is empty: without a token the backend
  // is not asked, without a scope no privacy or account check is made, and without a processor
  // there is no local stage between the backend and the rules.
  Expected<records::CoreExtraction, cloud::CloudError> run(std::optional<std::string> token, const enrichment::ProcessingScope* scope,
                                                  const ai::AiProcessor* processor = nullptr,
                                                  std::optional<ai::NoteContentType> hint = std::nullopt) {
    return extraction::run_core_extraction_cascade({.text = kTranscript,
                                                    .cloud = client,
                                                    .access_token = std::move(token),
                                                    .scope = scope,
                                                    .processor = processor,
                                                    .meeting_template = "standup",
                                                    .reference_date = time::Date{std::chrono::year{2024},
                                                                                 std::chrono::month{5},
                                                                                 std::chrono::day{1}},
                                                    .content_type_hint = hint,
                                                    .clock = clock});
  }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& line : logs.lines()) {
      if (line.level == log::Level::Warn) out.push_back(line.message);
    }
    return out;
  }

  orlix::testing::FakeBackend backend;
  orlix::testing::RecordingSteadyClock waits;  // the format pass's retries wait on it, in no real time
  // The client is given the backend's address and a pointer to `waits`, so both must be declared
  // above it: they are then built first and destroyed last.
  cloud::CloudClient client{backend.base_url(), 15s, std::make_shared<net::CurlHttpClient>(), &waits};
  time::testing::ManualClock clock{*time::parse_rfc3339("2024-05-01T10:00:00Z")};
  std::shared_ptr<app::testing::FakeAccountSession> account = std::make_shared<app::testing::FakeAccountSession>();
  // Starts at 4 to equal `privacy_generation_at_start` below. One increment makes it 5, and the
  // scope no longer matches.
  std::shared_ptr<std::atomic<std::uint64_t>> privacy = std::make_shared<std::atomic<std::uint64_t>>(4);
  // The scope shares the `account` and `privacy` objects instead of holding their values, which is
  // how a change made while a request is held becomes visible to a cascade already running.
  enrichment::ProcessingScope scope{.owner_key = contracts::kSignedOutOwnerKey,
                        .session_generation = 0,
                        .session = account,
                        .privacy_generation = privacy,
                        .privacy_generation_at_start = 4,
                        .privacy_lock = std::make_shared<app::RwLock<std::monostate>>()};
  log::testing::LogCapture logs{std::string(kExtractionTarget)};
};

TEST_F(ExtractionCascadeTest, WithoutTokenOrProcessorOnlyTheRulesRunSilently) {
  auto r = run(std::nullopt, &scope);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, records::CoreExtractionSource::Heuristic);
  EXPECT_EQ(r->prompt_version, "heuristic-v1");
  // A missing token or processor is a normal state and not a failure, so there is neither a
  // request nor a log line of any level.
  EXPECT_TRUE(backend.requests().empty());
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(ExtractionCascadeTest, TheSecondEndpointAnswersAfterA404) {
  // A 404 on the first path means only that this path is missing, so the client moves on to the
  // second. The cascade logs no warning when that one answers.
  backend.script("POST", "/api/cloud/extract", {{.status = 404}});
  backend.script("POST", "/api/v1/cloud/extract", {extract_reply("idea")});
  auto r = run("access-1", &scope, nullptr, ai::NoteContentType::Meeting);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, records::CoreExtractionSource::Cloud);
  EXPECT_EQ(r->title, "Groceries");
  EXPECT_EQ(r->prompt_version, "cloud-v7");
  EXPECT_EQ(r->content_type, ai::NoteContentType::Idea);  // the hint never overrides the backend
  EXPECT_FALSE(r->embedding.has_value());
  EXPECT_TRUE(warnings().empty());

  const auto sent = backend.requests("/api/v1/cloud/extract");
  ASSERT_EQ(sent.size(), 1u);
  const auto body = nlohmann::json::parse(sent[0].body);
  // The request carries the hint, the template and the date handed to `run`, the date in ISO form:
  // year 2024, month 5, day 1 becomes "2024-05-01".
  EXPECT_EQ(body["content_type_hint"], "meeting");
  EXPECT_EQ(body["meeting_template"], "standup");
  EXPECT_EQ(body["reference_date"], "2024-05-01");
  EXPECT_EQ(body["mode"], "general");
}

// The first case scripts no reply, so both paths give 404 and the error names a missing endpoint.
// In the second case the 409 is reported as its own error, which shows that it is not treated like
// a missing path.
TEST_F(ExtractionCascadeTest, BackendFailuresWarnAndFallBackToTheRules) {
  const struct {
    const char* name;
    std::vector<TestHttpReply> first_path;
    std::string warning;
  } cases[] = {
      {"both endpoints missing", {},
       "Cloud extraction failed; falling back to local/heuristic error=Server error: Cloud extraction endpoint is "
       "unavailable; deploy the current backend."},
      {"already processing", {{.status = 409, .body = "busy"}},
       "Cloud extraction failed; falling back to local/heuristic error=Service unavailable: Extraction request is "
       "already processing."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the first case's warning out of the second's list.
    // Comparing the whole list also proves that one failure logs exactly one line.
    log::testing::LogCapture case_logs{std::string(kExtractionTarget)};
    backend.script("POST", "/api/cloud/extract", c.first_path);
    auto r = run("access-1", &scope);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, records::CoreExtractionSource::Heuristic);
    EXPECT_EQ(case_logs.messages(), std::vector<std::string>{c.warning});
  }
}

TEST_F(ExtractionCascadeTest, APrivacyChangeMidRequestDropsEvenASuccessfulReply) {
  backend.script("POST", "/api/cloud/extract", {extract_reply("task")});
  // The hook runs while the request is held, so the generation goes from 4 to 5 after the sending
  // and before the reply. Only a check made after the call can notice it.
  backend.hold_next("POST", "/api/cloud/extract", [this] { privacy->fetch_add(1); });
  auto r = run("access-1", &scope);
  ASSERT_FALSE(r);
  // The scope's failure is returned as an error. Falling back to the rules here would still
  // produce a record under a privacy setting that no longer holds.
  EXPECT_EQ(r.error(), cloud::CloudError::privacy_changed());
  EXPECT_EQ(backend.requests("/api/cloud/extract").size(), 1u);
}

TEST_F(ExtractionCascadeTest, AnAccountSwitchBeforeTheCallSendsNothing) {
  account->switch_to("acct-b");
  auto r = run("access-1", &scope);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cloud::CloudError::account_changed());
  EXPECT_TRUE(backend.requests().empty());

  // Without a scope nothing is checked: the backend is asked and the rules answer after its 404s.
  auto unscoped = run("access-1", nullptr);
  // The account is still switched at this point, so success here shows that the null scope, and
  // not the account's state, turned the check off.
  ASSERT_TRUE(unscoped);
  EXPECT_EQ(unscoped->source, records::CoreExtractionSource::Heuristic);
}

// The switch happens during the token request, which comes before the extraction request, so the
// transcript is never sent. The cloud stage then counts as failed, and with no processor there is
// no later stage that checks the scope before the rules answer.
TEST_F(ExtractionCascadeTest, ASwitchInsideTheCallLeavesTheRulesWithoutALocalStage) {
  backend.hold_next("POST", "/api/cloud/token", [this] { account->switch_to("acct-b"); });
  auto r = run("access-1", &scope);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, records::CoreExtractionSource::Heuristic);
  EXPECT_TRUE(backend.requests("/api/cloud/extract").empty());
}

// Adds a processor over a fake language model and a fake embedding runner, which puts the local
// stage between the backend and the rules. Its tests script no extraction route, so the backend
// stage falls through to it.
class LocalStageTest : public ExtractionCascadeTest {
 protected:
  LocalStageTest() {
    auto gemini = ai::testing::make_test_client(model);
    processor = std::make_unique<ai::AiProcessor>(
        gemini,
        [this]() -> Result<std::shared_ptr<ai::Embedder>> {
          auto loaded = runner->load_embedding_model({});
          // A failed load is turned into the application's error type, so that the processor sees
          // it as a failed AI step.
          if (!loaded) return error::Error::ai_processing(loaded.error());
          return std::make_shared<ai::Embedder>(std::move(*loaded));
        },
        clock);
  }
  ai::testing::FakeLanguageModelServer model;
  std::shared_ptr<ai::testing::FakeModelRunner> runner = std::make_shared<ai::testing::FakeModelRunner>();
  std::unique_ptr<ai::AiProcessor> processor;
};

TEST_F(LocalStageTest, AMeetingHintOverridesTheModelsIdea) {
  model.script({ai::testing::FakeLanguageModelServer::text_reply(
      R"({"title":"T","summary":"S","content_type":"idea","tags":[],"action_items":[],"people":[],)"
      R"("sentiment":"neutral"})")});
  auto r = run("access-1", &scope, processor.get(), ai::NoteContentType::Meeting);  // the backend has no route
  ASSERT_TRUE(r);
  // The hint wins over the local model's "idea", while the backend's answer stands against the
  // same hint.
  EXPECT_EQ(r->source, records::CoreExtractionSource::Local);
  EXPECT_EQ(r->content_type, ai::NoteContentType::Meeting);
  EXPECT_EQ(r->prompt_version, "extract-v1.9");
  EXPECT_FALSE(r->meeting_recap.has_value());
  // The local stage computes an embedding along with the record, which the backend and the rules
  // leave empty.
  ASSERT_TRUE(r->embedding.has_value());
  EXPECT_FALSE(r->embedding->bytes.empty());
}

// This is the same switch as in the test without a processor, with the opposite result: the local
// stage checks the scope before it starts, so the cascade ends with an error and the model
// receives no request.
TEST_F(LocalStageTest, AnAccountSwitchSeenByTheLocalStageStopsTheCascade) {
  backend.hold_next("POST", "/api/cloud/token", [this] { account->switch_to("acct-b"); });
  auto r = run("access-1", &scope, processor.get());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cloud::CloudError::account_changed());
  EXPECT_TRUE(model.request_bodies().empty());
}

}  // namespace
}  // namespace orlix::enrichment
