/*
 * Starts an application core on fake platform services, signs it in and drives its sync through
 * dispatched commands, while the benchmark's notes are written straight into its database. A
 * device comes only from open(), which hands it out after start-up, sign-in and switching sync on
 * have succeeded in that order; the other methods need the state and dispatcher this sets up. The
 * note texts depend on the index alone, so separate runs and devices get equal content.
 */
#include "sync_bench_device.h"

#include <cstdio>
#include <future>

#include "auth_store/test_jwt.h"
#include "orlix/db/bound_query.h"
#include "orlix/json/convert.h"
#include "support/sync_device_setup.h"

namespace orlix::bench {

using sync::testing::kOwner;

std::string bench_note_title(int index) { return "Weekly planning " + std::to_string(index); }

// The week stays within 1 to 52: index 0 gives week 1, index 51 gives week 52, and index 52 is
// back at week 1.
std::string bench_note_summary(int index) {
  return "Agreed the budget, moved the launch to week " + std::to_string(index % 52 + 1) +
         " and asked for the supplier's revised quote.";
}

// The index goes in unwrapped, so no two notes share a transcript, unlike the summaries, which
// repeat after 52.
std::string bench_note_transcript(int index) {
  return "Let's start with the budget. Item " + std::to_string(index) +
         " is approved, the launch moves, and we wait for the supplier's quote before Friday.";
}

std::unique_ptr<SyncBenchDevice> SyncBenchDevice::open() {
  // The constructor is private, so std::make_unique cannot be used. Each early return below
  // destroys the device, and its destructor shuts the core down.
  std::unique_ptr<SyncBenchDevice> device(new SyncBenchDevice());
  if (auto started = device->core_.start(device->fakes_.platform(), nullptr); !started) {
    std::fprintf(stderr, "start-up failed: %s\n", started.error().to_string().c_str());
    return nullptr;
  }
  const auto token = auth::testing::session_token_for_an_hour(sync::testing::kServiceAccount, "sess_1");
  for (const auto& step : sync::testing::sign_in_calls(token)) {
    const auto reply = device->call(step.command, step.args);
    // Status and body are joined and must equal the step's expected reply exactly, so a step may
    // also expect an error. Any difference ends the sign-in, as later steps build on it.
    if ((reply.ok ? "ok:" : "err:") + reply.body != step.reply) {
      std::fprintf(stderr, "%s answered %s\n", step.command.c_str(), reply.body.c_str());
      return nullptr;
    }
  }
  // A returned value is the error text; an empty result means that sync is on.
  if (auto failed = sync::testing::switch_sync_on(device->state(), device->fakes_.credentials, kOwner,
                                                  sync::testing::key_filled(3))) {
    std::fprintf(stderr, "switching sync on failed: %s\n", failed->c_str());
    return nullptr;
  }
  return device;
}

// Ids are set by hand as 1 to `count`, so the database must not hold rows with these ids yet.
bool SyncBenchDevice::seed_notes(int count) {
  auto conn = state().db()->acquire();
  if (!conn) return std::fprintf(stderr, "no connection: %s\n", conn.error().to_string().c_str()), false;
  const auto failed = [](const error::Error& error) {
    std::fprintf(stderr, "seeding the notes failed: %s\n", error.to_string().c_str());
    return false;
  };
  if (auto begun = (*conn)->execute_script("BEGIN"); !begun) return failed(begun.error());
  // Each note with its recording (never uploaded) and transcription, as a meeting leaves them.
  for (int i = 0; i < count; ++i) {
    // One id serves the recording, transcription and note of a round, so no row id has to be read
    // back. Index 0 becomes id 1, with the title "Weekly planning 0".
    const db::SqlValue id(std::int64_t{i + 1}), owner(kOwner);
    // Parents come first: the transcription refers to the recording and the note to the
    // transcription. The parameters are plain question marks, so the values must stand in the
    // order of the columns they fill.
    const std::pair<const char*, std::vector<db::SqlValue>> rows[] = {
        {"INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
         "created_at, updated_at) VALUES (?, ?, 1800000, 16000, 1, 57600044, ?, '2026-03-02T09:00:00+00:00', "
         "'2026-03-02T09:30:00+00:00')",
         {id, db::SqlValue("/nonexistent/meeting-" + std::to_string(i) + ".wav"), owner}},
        {"INSERT INTO transcriptions (id, recording_id, text, language, provider, confidence, owner_key, created_at) "
         "VALUES (?, ?, ?, 'en', 'whisper', 0.9, ?, '2026-03-02T09:31:00+00:00')",
         {id, id, db::SqlValue(bench_note_transcript(i)), owner}},
        {"INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at, updated_at) "
         "VALUES (?, ?, ?, ?, 'meeting', ?, '2026-03-02T09:00:00+00:00', '2026-03-02T09:32:00+00:00')",
         {id, id, db::SqlValue(bench_note_title(i)), db::SqlValue(bench_note_summary(i)), owner}},
    };
    for (const auto& [sql, params] : rows) {
      if (auto inserted = db::execute_bound(**conn, sql, params); !inserted) return failed(inserted.error());
    }
  }
  // The inserts become lasting only here; until then they belong to the one open transaction.
  if (auto committed = (*conn)->execute_script("COMMIT"); !committed) return failed(committed.error());
  return true;
}

// There is no IF EXISTS, so a second call on the same device fails at the first trigger. Index
// entries written earlier stay.
bool SyncBenchDevice::drop_search_index_writes() {
  auto conn = state().db()->acquire();
  if (!conn) return std::fprintf(stderr, "no connection: %s\n", conn.error().to_string().c_str()), false;
  if (auto dropped = (*conn)->execute_script("DROP TRIGGER notes_ai; DROP TRIGGER notes_au; "
                                             "DROP TRIGGER transcriptions_ai; DROP TRIGGER transcriptions_au");
      !dropped) {
    return std::fprintf(stderr, "dropping the search index's triggers failed: %s\n",
                        dropped.error().to_string().c_str()), false;
  }
  return true;
}

// Gives -1 when no connection or result is available, which keeps a failure apart from a count of
// 0.
std::int64_t SyncBenchDevice::note_count() {
  auto conn = state().db()->acquire();
  if (!conn) return -1;
  auto rows = db::query_rows(**conn, "SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL", {});
  return rows && !rows->empty() ? rows->front().values().at(0).as_integer() : -1;
}

// Tests `done` on the reply of each call, so at least one sync_now is made even if nothing is
// pending. When `done` first holds on the last allowed call, that still counts as success.
bool SyncBenchDevice::sync_now_until(const std::function<bool(const sync::SyncSummary&)>& done, int max_calls) {
  for (int calls = 0; calls < max_calls; ++calls) {
    const auto reply = call("sync_now", R"({"expectedAuthGeneration":1})");
    auto summary = json::from_text<sync::SyncSummary>(reply.body);
    if (!reply.ok || !summary) return std::fprintf(stderr, "sync_now answered %s\n", reply.body.c_str()), false;
    // Empties the fakes' events after each good reply, so that one call's events are not carried
    // into the next.
    fakes_.events.clear();
    if (done(*summary)) return true;
  }
  std::fprintf(stderr, "sync_now did not finish in %d calls\n", max_calls);
  return false;
}

// Turns the dispatcher's callback into a blocking call: the responder fills the promise and get()
// waits for it. The promise lives on this stack frame and is captured by reference, so the wait
// must not be given up before the answer. There is no time limit, so the command has to answer,
// and `args_json` must be valid JSON because the parsed result is used unchecked.
commands::Response SyncBenchDevice::call(std::string_view command, std::string_view args_json) {
  std::promise<commands::Response> answered;
  auto reply = answered.get_future();
  core_.dispatcher()->dispatch_or_answer(commands::Invocation{
      std::string(command), *json::parse_value(args_json),
      commands::Responder([&answered](commands::Response r) { answered.set_value(std::move(r)); }), {}, "main"});
  return reply.get();
}

}  // namespace orlix::bench
