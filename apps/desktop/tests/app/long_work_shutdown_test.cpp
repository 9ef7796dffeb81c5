// The core's end while long work runs, as when the user quits in the middle of it: the embedding of many notes,
// the local reranking of Ask's candidates, the download of a text model or of a speech model, a note's
// enrichment run again and a stopped capture's enrichment, each held (a model still computing, a host or the
// backend not answering yet). The core ends within kPromptShutdown whatever the held work would still take, the
// work stops without reporting success, and what it had not done is left for the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/testing/fake_audio_service.h"
#include "ask/note_embeddings.h"
#include "dictation/dictation_app_test.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/file_downloader.h"
#include "orlix/net/testing/fake_model_host.h"
#include "orlix/net/testing/test_gate.h"

namespace orlix::testing {
namespace {

using net::testing::TestGate;

constexpr int kManyNotes = 40;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `folder`, as paths relative to it; none when it does not exist.
std::set<std::string> files_below(const std::filesystem::path& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory()) files.insert(it->path().lexically_relative(folder).string());
  }
  return files;
}

class LongWorkShutdown : public DictationAppTest {
 public:
  LongWorkShutdown() { core_options_.model_runner = runner_; }
  // A test that failed while a model call was held still ends.
  void TearDown() override {
    runner_->release_runs();
    DictationAppTest::TearDown();
  }

  void customize(app::AppStateDeps& deps) override {
    // The backfill over the core's own models, as the composition root's start-up gives it.
    if (with_backfill_) {
      deps.ensure_note_embeddings = [this](db::ConnectionPool& db, const std::string& owner_key) {
        return ask::ensure_note_embeddings(db, *app_->core.ask_models(), owner_key);
      };
    }
    deps.model_base_url = host_.base_url();
    deps.transcription_engine.whisper_runtime = whisper_;
  }

  // Shuts the core down while the held work waits; true when the shutdown ended within kPromptShutdown. Then
  // `release` lets the held work go, so that a core whose end waits for it still ends and the test goes on.
  bool ends_promptly(const std::function<void()>& release) {
    auto ended = std::async(std::launch::async, [this] { app().core.shutdown(); });
    const bool prompt = ended.wait_for(TestApp::kPromptShutdown) == std::future_status::ready;
    release();
    ended.get();
    return prompt;
  }

  // kManyNotes voice notes of `owner` with a transcript and no vector yet.
  void add_notes(const std::string& owner) {
    std::string sql;
    for (int id = 1; id <= kManyNotes; ++id) {
      sql += fmt::format(R"sql(
        INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key)
          VALUES ({0}, '/r{0}.wav', 1000, 100, '{1}');
        INSERT INTO transcriptions (id, recording_id, text, provider, owner_key)
          VALUES ({0}, {0}, 'Harbour crane review number {0}', 'whisper_local', '{1}');
        INSERT INTO notes (id, transcription_id, title, note_type, owner_key, processing_status)
          VALUES ({0}, {0}, 'Harbour crane {0}', 'voice', '{1}', 'completed');
      )sql",
                         id, owner);
    }
    exec(sql);
  }
  // Signed in over notes stored without an owner: the sign-in adopts them into the account, then starts the
  // account's backfill.
  void sign_in_with_notes() {
    ASSERT_EQ(call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    add_notes("");
    ASSERT_EQ(call("set_clerk_token", R"({"token":")" + auth::testing::session_token("user_1", "sess_1") +
                                          R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
  }
  // A saved capture of the account whose transcription is still to come, as a failed stop leaves it.
  std::int64_t add_pending_recording(const std::filesystem::path& wav) {
    auto conn = state().db()->acquire();
    auto rows = db::NoteRecordingRepository().create_pending_capture(
        **conn, {.owner_key = store().local_owner_key(),
                 .file_path = wav.string(),
                 .metadata = R"({"pendingTranscription":true})",
                 .duration_ms = 1000,
                 .file_size_bytes = 32044});
    EXPECT_TRUE(rows) << rows.error().to_string();
    return rows ? rows->note.id : 0;
  }
  std::string notes_with_vectors() { return text("SELECT COUNT(*) FROM notes WHERE embedding IS NOT NULL"); }

  std::shared_ptr<ai::testing::FakeModelRunner> runner_ = std::make_shared<ai::testing::FakeModelRunner>();
  bool with_backfill_ = true;  // read by the first app()
  TempDir text_models_;
  ScopedEnv text_model_cache_{"ORLIX_EMBEDDING_CACHE_DIR", text_models_.path().string()};
  net::testing::FakeModelHost host_;
};

TEST_F(LongWorkShutdown, TheEmbeddingOfManyNotesEndsWithTheCoreAndIsLeftForTheNextStart) {
  runner_->hold_runs();
  sign_in_with_notes();
  ASSERT_TRUE(runner_->wait_for_held_run());
  EXPECT_TRUE(ends_promptly([&] { runner_->release_runs(); })) << "the core's end waited for the model";
  EXPECT_EQ(notes_with_vectors(), "0");
  EXPECT_TRUE(logged("Authenticated note embedding backfill failed: "));

  // The next start's backfill embeds them all.
  ask::AskModels next_start(std::make_shared<ai::testing::FakeModelRunner>());
  EXPECT_EQ(ask::ensure_note_embeddings(*state().db(), next_start, store().local_owner_key()), std::nullopt);
  EXPECT_EQ(notes_with_vectors(), std::to_string(kManyNotes));
}

TEST_F(LongWorkShutdown, AsksLocalRerankingEndsWithTheCore) {
  ScopedEnv reranker("ORLIX_ENABLE_LOCAL_RERANKER", "1");
  with_backfill_ = false;  // the one model call is the reranker's
  sign_in_with_notes();
  runner_->hold_runs();
  auto answer = app().send("ask_question", R"({"question":"harbour crane review"})");
  ASSERT_TRUE(runner_->wait_for_held_run());
  EXPECT_TRUE(ends_promptly([&] { runner_->release_runs(); })) << "the core's end waited for the reranker";
  EXPECT_EQ(runner_->rerank_calls(), 1u);
  EXPECT_TRUE(logged("Ask reranker failed; falling back to fusion order"));
  answer.wait();
}

// The backfill's first load fetches the embedding model from a host that holds the graph's reply halfway.
TEST_F(LongWorkShutdown, ATextModelsDownloadEndsWithTheCoreAndLeavesNoFile) {
  const auto fixture = std::filesystem::path(ORLIX_TEST_TEXT_MODELS) / "multilingual-e5-small";
  host_.serve("multilingual-e5-small/model.onnx", file_bytes(fixture / "model.onnx"));
  host_.serve("multilingual-e5-small/sentencepiece.bpe.model", file_bytes(fixture / "sentencepiece.bpe.model"));
  TestGate& graph = host_.hold("multilingual-e5-small/model.onnx");
  core_options_.model_runner = ai::onnx::make_onnx_model_runner(
      {.files = std::make_shared<net::FileDownloader>(std::make_shared<net::CurlHttpClient>()),
       .base_url = host_.base_url()});
  sign_in_with_notes();
  graph.wait_reached();
  EXPECT_TRUE(ends_promptly([&] { graph.open(); })) << "the core's end waited for the model host";
  EXPECT_EQ(files_below(text_models_.path()), std::set<std::string>{});
  EXPECT_EQ(notes_with_vectors(), "0");
}

TEST_F(LongWorkShutdown, ASpeechModelsDownloadEndsWithTheCoreAndLeavesNoFile) {
  host_.serve("ggml-tiny.bin", std::string(256 * 1024, 'm'));
  TestGate& model = host_.hold("ggml-tiny.bin");
  auto answer = app().send("download_whisper_model", R"({"model":"tiny"})");
  model.wait_reached();
  EXPECT_TRUE(ends_promptly([&] { model.open(); })) << "the core's end waited for the model host";
  EXPECT_FALSE(answer.get().ok);
  EXPECT_EQ(files_below(*state().models_dir()), std::set<std::string>{});
  EXPECT_TRUE(events_of({"whisper-model-download-complete"}).empty());
}

// Work held by the backend while the core ends: the note's own content stays as it was, and a pending
// recording stays pending with its audio.
TEST_F(LongWorkShutdown, WorkHeldByTheBackendEndsWithTheCore) {
  const struct Case {
    const char* name;
    const char* route;
    std::function<void(LongWorkShutdown&)> start;
  } cases[] = {
      {"a note's enrichment run again", "/api/cloud/extract",
       [](LongWorkShutdown& t) { (void)t.app().send("reprocess_note", R"({"id":1})"); }},
      {"a stopped capture's enrichment", "/api/cloud/extract",
       [](LongWorkShutdown& t) {
         t.start_capture();
         (void)t.app().send("stop_and_transcribe");
       }},
      {"a pending recording's retry", "/api/cloud/transcribe",
       [](LongWorkShutdown& t) { (void)t.app().send("retry_pending_transcriptions"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_.reset();
    sign_in_with_notes();
    const auto wav = state().recordings_dir() / "pending.wav";
    app::testing::write_test_wav(wav, std::vector<std::int16_t>(16000, 700));
    const std::int64_t pending = add_pending_recording(wav);
    // Shared with the hold, which may still be leaving the gate when this case ends.
    auto held = std::make_shared<TestGate>();
    backend_.hold_next("POST", c.route, [held] { held->wait(); });
    c.start(*this);
    held->wait_reached();
    EXPECT_TRUE(ends_promptly([&] { held->open(); })) << "the core's end waited for the backend";
    EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE title LIKE 'Harbour crane %'"), std::to_string(kManyNotes))
        << "a note's own title was replaced";
    EXPECT_EQ(text(fmt::format("SELECT metadata FROM notes WHERE id = {}", pending)),
              R"({"pendingTranscription":true})");
    EXPECT_EQ(std::filesystem::file_size(wav), 32044u) << "the recording's audio was not kept whole";
  }
}

}  // namespace
}  // namespace orlix::testing
