// The note-embedding backfill and the single-note path on a migrated database file, over a counting in-memory
// model runner, and once over the real runner with the stand-in embedding model.
#include "ask/note_embeddings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "ask/ask_test_values.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/locator.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/settings.h"
#include "orlix/db/testing/migrated_database.h"

namespace orlix::ask {
namespace {

using ai::testing::FakeModelRunner;

using test_values::kOwner;

// The fixture gives a test its own migrated database file, a pool over it and a fake runner that
// records the batches it is asked to embed. A test adds notes, runs the backfill or the
// single-note call, then reads the vectors and the stored model name back through the pool and
// compares them with the recorded batches.
class NoteEmbeddingsTest : public ::testing::Test {
 protected:
  // The cache variable points into the temporary directory, so models are looked up there and not
  // in a cache of the machine. The last test copies its model files to the same place.
  void SetUp() override {
    ::setenv("ORLIX_EMBEDDING_CACHE_DIR", (dir_.path() / "models").c_str(), 1);
    const auto file = dir_.path() / "orlix.db";
    ASSERT_TRUE(db::testing::write_migrated_database(file));
    auto pool = db::ConnectionPool::open({.path = file.string()}, {});
    ASSERT_TRUE(pool) << pool.error().to_string();
    pool_ = *pool;
  }
  // The environment belongs to the whole process, so a value left behind would reach later tests
  // and name this test's directory.
  void TearDown() override { ::unsetenv("ORLIX_EMBEDDING_CACHE_DIR"); }

  // A captured note of `owner` whose transcription reads `text`.
  std::int64_t add_note(const std::string& text, const std::string& owner = kOwner) {
    auto conn = pool_->acquire();
    auto rows = db::NoteRecordingRepository().create_pending_capture(
        **conn, {.owner_key = owner, .file_path = "/rec/n.wav", .duration_ms = 1, .file_size_bytes = 1});
    EXPECT_TRUE(rows);
    // The capture is created without a text, so the text is written straight into the
    // transcription row. That row has its own id, separate from the note id returned below.
    auto st = (*conn)->prepare("UPDATE transcriptions SET text = ?1 WHERE id = ?2");
    st->bind(1, std::string_view(text));
    st->bind(2, rows->transcription.id);
    EXPECT_TRUE(st->execute());
    return rows->note.id;
  }
  void sql(const std::string& statement) {
    auto conn = pool_->acquire();
    ASSERT_TRUE((*conn)->execute_script(statement));
  }
  // Empty means the column is NULL, which is how a note without a vector looks. The id must be
  // that of a stored note, because the row is read without a check.
  std::optional<std::vector<std::uint8_t>> embedding_of(std::int64_t id) {
    auto conn = pool_->acquire();
    auto st = (*conn)->prepare("SELECT embedding FROM notes WHERE id = ?1");
    st->bind(1, id);
    auto row = st->step();
    const auto* value = (*row)->find("embedding");
    if (value->is_null()) return std::nullopt;
    return value->as_blob().bytes;
  }
  // The star unwraps the result of the read; the optional inside it is empty while no model name
  // is stored for the owner.
  std::optional<std::string> setting() {
    auto conn = pool_->acquire();
    return *db::SettingsRepository().get(**conn, ask::embedding_model_setting_key(kOwner));
  }
  // One size per call to the runner, in call order, so a test can see how the texts were cut into
  // batches.
  std::vector<std::size_t> chunk_sizes() const {
    std::vector<std::size_t> sizes;
    for (const auto& call : runner_->embed_calls()) sizes.push_back(call.size());
    return sizes;
  }

  // Members are destroyed in reverse order, so the pool is let go before the directory that holds
  // its file.
  orlix::testing::TempDir dir_;
  std::shared_ptr<db::ConnectionPool> pool_;
  // The fake must come before models_, which is initialised from it. Both hold the same object, so
  // what a test sets here acts on the code under test.
  std::shared_ptr<FakeModelRunner> runner_ = std::make_shared<FakeModelRunner>();
  ask::AskModels models_{runner_};
};

TEST_F(NoteEmbeddingsTest, SeventyNotesGoInPagesOfSixtyFourAndChunksOfSixteen) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 70; ++i) ids.push_back(add_note("note " + std::to_string(i)));
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  // 70 notes make a page of 64, cut into four chunks of 16, and a page with the remaining 6.
  EXPECT_EQ(chunk_sizes(), (std::vector<std::size_t>{16, 16, 16, 16, 6}));
  EXPECT_EQ(runner_->embed_calls().front().front(), "passage: note 69");  // newest first
  // 384 floats of four bytes each make 1536 bytes.
  for (const auto id : ids) EXPECT_EQ(embedding_of(id)->size(), 1536u);
  EXPECT_EQ(setting(), "multilingual-e5-small-v1");
  EXPECT_EQ(runner_->embedding_loads(), 1u);

  // Everything has a vector now: the next run reads an empty first page and loads nothing.
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  // Still the five calls of the first run.
  EXPECT_EQ(runner_->embed_calls().size(), 5u);
}

TEST_F(NoteEmbeddingsTest, PagesAreReadByIdCursorWhateverTheirBlankTexts) {
  for (int i = 0; i < 3; ++i) add_note("older " + std::to_string(i));
  // The last three notes, i = 61 to 63, hold only whitespace. As the newest ones they fall into
  // the first page and take up places there without giving a text.
  for (int i = 0; i < 64; ++i) add_note(i < 61 ? "newer " + std::to_string(i) : " \n ");
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  // The first page keeps 61 texts (16, 16, 16, 13); the second holds the 3 older notes.
  EXPECT_EQ(chunk_sizes(), (std::vector<std::size_t>{16, 16, 16, 13, 3}));
}

TEST_F(NoteEmbeddingsTest, AnAllBlankPageEmbedsNothingAndTheNextPageIsRead) {
  const auto older = add_note("the only text");
  // These 64 newer notes fill the whole first page. A page with no text left must not be taken for
  // the end, or the older note would never get its vector.
  for (int i = 0; i < 64; ++i) add_note("   ");
  log::testing::LogCapture logs;
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  EXPECT_EQ(chunk_sizes(), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(embedding_of(older));
  // Blank notes count in neither done nor total. The model counts as changed because no name was
  // stored before.
  EXPECT_TRUE(logs.has("Note embedding backfill complete done=1 total=1 skipped_stale=0 model_changed=true"));
}

TEST_F(NoteEmbeddingsTest, NothingToEmbedStillRecordsTheModel) {
  log::testing::LogCapture logs;
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  EXPECT_EQ(setting(), "multilingual-e5-small-v1");
  EXPECT_TRUE(logs.has("Embedding model changed; re-embedding stored notes from=<none> to=multilingual-e5-small-v1"));
  // Without a text to embed the run neither announces a start nor loads the model, yet the name is
  // stored.
  EXPECT_FALSE(logs.has("Embedding backfill starting model_changed=true"));
  EXPECT_EQ(runner_->embedding_loads(), 0u);
}

TEST_F(NoteEmbeddingsTest, ANoteEditedWhileEmbeddingKeepsNoVectorAndTheModelSettingStays) {
  const auto edited = add_note("first text");
  const auto kept = add_note("second text");
  // Four bytes stand in for an old vector. They can be told from a fresh one by length, so the
  // size of 1536 below proves that it was overwritten.
  sql("UPDATE notes SET embedding = X'01020304' WHERE id = " + std::to_string(kept));
  {
    auto conn = pool_->acquire();
    ASSERT_TRUE(db::SettingsRepository().set(**conn, ask::embedding_model_setting_key(kOwner), "older-model"));
  }
  // The callback runs while the runner is embedding, after the text was read and before the vector
  // is stored. Raising the revision there acts as an edit in that gap.
  runner_->set_vector_of([&](const std::string& text) {
    if (text == "passage: first text") {
      sql("UPDATE notes SET content_revision = content_revision + 1 WHERE id = " + std::to_string(edited));
    }
    return std::vector<float>(384, 0.5f);
  });
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  EXPECT_EQ(embedding_of(edited), std::nullopt);
  EXPECT_EQ(embedding_of(kept)->size(), 1536u);  // a changed model re-embeds notes that had a vector
  // One skipped note is enough to withhold the new model name, although the other note was stored.
  EXPECT_EQ(setting(), "older-model");
}

TEST_F(NoteEmbeddingsTest, ASecondStartForTheSameOwnerReturnsAtOnce) {
  add_note("text");
  // Holding the lease here plays the part of a backfill that is still running.
  auto lease = EmbeddingBackfillLease::acquire(kOwner);
  ASSERT_TRUE(lease);
  EXPECT_FALSE(ask::EmbeddingBackfillLease::acquire(kOwner));
  // This lease is a temporary and is given back at the end of the statement, so it does not affect
  // the runs below.
  EXPECT_TRUE(ask::EmbeddingBackfillLease::acquire("local:default"));  // other owners run independently
  log::testing::LogCapture logs;
  // Finding the lease taken is not an error: the call returns nullopt as a finished run does, and
  // only the log and the missing runner calls show the difference.
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  EXPECT_TRUE(logs.has("Embedding backfill already running for the active owner"));
  EXPECT_TRUE(runner_->embed_calls().empty());
  lease.reset();
  ASSERT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), std::nullopt);
  EXPECT_EQ(runner_->embed_calls().size(), 1u);
}

TEST_F(NoteEmbeddingsTest, FailuresEndTheRunWithTheirText) {
  add_note("text");
  runner_->fail_loads_with("model files missing from cache: m");
  EXPECT_EQ(ensure_note_embeddings(*pool_, models_, kOwner),
            "AI processing error: Failed to initialize embedding model (ONNX Runtime): model files missing from cache: m");
  // The load failure has to be cleared first, since loading comes before running and would hide
  // the next failure.
  runner_->fail_loads_with(std::nullopt);
  runner_->fail_runs_with("boom");
  EXPECT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), "AI processing error: Batch embedding failed: boom");
  runner_->fail_runs_with(std::nullopt);
  // A thrown exception takes another path than a returned error: it is caught and reported with a
  // text of its own, without the AI processing prefix.
  runner_->throw_on_next_run();
  EXPECT_EQ(ensure_note_embeddings(*pool_, models_, kOwner), "embedding batch task failed: model runtime crashed");
  // The lease was given back on every failure.
  EXPECT_TRUE(ask::EmbeddingBackfillLease::acquire(kOwner));
}

TEST_F(NoteEmbeddingsTest, ASingleNoteIsEmbeddedOnlyWhileItHasNoVector) {
  const auto note = add_note("a single note");
  const auto others = add_note("someone else's", "local:default");
  log::testing::LogCapture logs;
  ensure_single_note_embedding(*pool_, models_, kOwner, note);
  EXPECT_EQ(embedding_of(note)->size(), 1536u);
  EXPECT_TRUE(logs.has("note embedding stored note_id=" + std::to_string(note)));
  ensure_single_note_embedding(*pool_, models_, kOwner, note);  // has a vector: nothing to do
  // The note belongs to another owner than the one passed, so it is left alone.
  ensure_single_note_embedding(*pool_, models_, kOwner, others);
  EXPECT_EQ(embedding_of(others), std::nullopt);
  // A single recorded call shows that neither the second call for the same note nor the one for
  // the foreign note reached the runner.
  EXPECT_EQ(runner_->embed_calls(), (std::vector<std::vector<std::string>>{{"passage: a single note"}}));

  const auto deleted = add_note("deleted meanwhile");
  runner_->set_vector_of([&](const std::string&) {
    // Any value in deleted_at marks the note as deleted. It is set during embedding, so the
    // finished vector has to be thrown away on storing.
    sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(deleted));
    return std::vector<float>(384, 1.0f);
  });
  ensure_single_note_embedding(*pool_, models_, kOwner, deleted);
  EXPECT_EQ(embedding_of(deleted), std::nullopt);
  EXPECT_TRUE(logs.has("note embedding skipped after concurrent content change note_id=" + std::to_string(deleted)));
}

TEST_F(NoteEmbeddingsTest, TheRealRunnerWritesUnitVectorsOfTheModel) {
  // The recursive copy creates its target directory but not the parent, so the parent has to exist
  // first.
  std::filesystem::create_directories(dir_.path() / "models");
  std::filesystem::copy(std::filesystem::path(ORLIX_TEST_TEXT_MODELS) / "multilingual-e5-small",
                        dir_.path() / "models/multilingual-e5-small", std::filesystem::copy_options::recursive);
  ask::AskModels real(ai::onnx::onnx_model_runner());
  const auto a = add_note("La réunion est déplacée à jeudi.");
  const auto b = add_note("Buy milk and eggs");
  ASSERT_EQ(ensure_note_embeddings(*pool_, real, kOwner), std::nullopt);
  for (const auto id : {a, b}) {
    const auto bytes = embedding_of(id);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1536u);
    float squares = 0;
    // A vector of unit length has squares that add up to 1; the tolerance leaves room for float
    // rounding over 384 values.
    for (const float v : ask::decode_embedding(*bytes)) squares += v * v;
    EXPECT_NEAR(squares, 1.0f, 1e-4);
  }
  // Two different texts must not give the same vector, which the length check alone would let
  // pass.
  EXPECT_NE(embedding_of(a), embedding_of(b));
  EXPECT_EQ(setting(), "multilingual-e5-small-v1");
}

}  // namespace
}  // namespace orlix::ask
