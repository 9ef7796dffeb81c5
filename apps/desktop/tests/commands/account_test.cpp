// Sign-out and account deletion inside one process: the live sessions they abort, the keyring items and sync
// rows the deletion removes (or cannot), the sign-out that a newer sign-in keeps from running, the
// note-embedding backfill that a sign-in starts, and the account's notes that a quit left unenriched, which the
// page's sign-in resumes once per session.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "contracts/live_session_aborter.h"
#include "app/testing/log_capture.h"
#include "auth_store/auth_store.h"
#include "auth_store/clerk_transport_store.h"
#include "auth_store/test_jwt.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "support/test_app.h"
#include "support/fake_backend.h"
#include "support/interrupted_note.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/key_store.h"

namespace orlix::testing {
namespace {

using app::testing::LogCapture;

// Stands in for a live session and only counts the calls. The counter is atomic so that an abort
// from another thread is counted without a data race.
class RecordingAborter : public contracts::LiveSessionAborter {
 public:
  void abort_active() override { ++aborts; }
  std::atomic<int> aborts{0};
};

// Counts what has been recorded so far and does not wait, so it suits events emitted before the
// command replies; for later ones, wait on the event log first.
std::size_t events_named(const TestApp& app, std::string_view name) {
  std::size_t n = 0;
  for (const auto& e : app.events.events()) n += e.name == name ? 1 : 0;
  return n;
}

// Builds the app on the first call of app(), not in the constructor, so a test can still set
// with_relay_ and header_in_keyring_ in its body. Once the app exists, changing those flags has no
// effect, and nearly every helper here calls app().
class SignedInApp : public ::testing::Test {
 protected:
  explicit SignedInApp(app::NoteEmbeddingsHook hook = nullptr) : hook_(std::move(hook)) {}

  TestApp& app() {
    if (!app_) {
      app_ = std::make_unique<TestApp>([this](app::AppStateDeps& deps) {
        deps.clock = &clock_;
        deps.live_sessions = {direct_, relayed_};
        deps.ensure_note_embeddings = hook_;
        if (with_relay_) deps.web_sockets = backend_.relay_connector();
        // A restart: the header that the last process stored is in the keyring when the session store is built.
        if (header_in_keyring_) {
          EXPECT_TRUE(deps.credentials->save(auth::kClerkTransportService, auth::kClerkTransportAccount,
                                             "Bearer " + token_));
        }
      });
    }
    return *app_;
  }

  // Expects generation 1, so it works only as the first session of a fresh app. It pushes no
  // transport header. A failed ASSERT in a helper returns from the helper alone, and the test body
  // goes on.
  void sign_in() {
    ASSERT_EQ(app().call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    ASSERT_EQ(app().call("set_clerk_token", R"({"token":")" + auth::testing::session_token("user_1", "sess_1") +
                                                R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
  }
  // The page's own order: the session, its transport header (unless `push_header` is false and the keyring
  // restored it), its token.
  void sign_in_as_the_page_does(bool push_header = true) {
    ASSERT_EQ(app().call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    if (push_header) {
      ASSERT_EQ(app().call("set_clerk_transport_header",
                           R"({"header":"Bearer )" + token_ + R"(","expectedGeneration":1})"),
                "ok:true");
    }
    push_token(token_);
  }
  // The generation must be the one that begin_clerk_session_sync returned for the current session.
  // The default of 1 fits the first session; a sign-out and a new session move it on to 3.
  void push_token(const std::string& token, int generation = 1) {
    ASSERT_EQ(app().call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":)" +
                                                std::to_string(generation) + "}"),
              "ok:null");
  }

  auth::AuthStore& store() { return *app().handle.state->auth_store(); }
  void set_sync_state(std::string_view scope, std::string_view key, std::string_view value) {
    auto conn = app().handle.state->db()->acquire();
    ASSERT_TRUE(db::LocalSyncRepository().set_state(**conn, scope, key, value));
  }
  void exec(const std::string& sql) {
    auto conn = app().handle.state->db()->acquire();
    ASSERT_TRUE((**conn).execute_script(sql));
  }
  // Gives the first column of the first row as text, with integers converted, so a count of zero
  // reads "0". A failed query or an empty result gives "?", which keeps it apart from real values.
  std::string first_text(std::string_view sql) {
    auto conn = app().handle.state->db()->acquire();
    auto row = db::query_first_row(**conn, sql, {});
    if (!row || !*row) return "?";
    const db::SqlValue& v = (**row).values().at(0);
    return v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer()) : v.as_text();
  }
  // The result wraps an optional: the outer level is the query's success, and an empty inner one
  // means that the scope has no such key.
  std::optional<std::string> sync_state(std::string_view key, std::string_view scope = kOwner) {
    auto conn = app().handle.state->db()->acquire();
    return *db::LocalSyncRepository().get_state(**conn, scope, key);
  }

  // The owner key that a session token of user_1 leads to. It doubles as the scope of the
  // account's sync rows, key items and spool directory.
  static constexpr const char* kOwner = "auth:https://clerk.example:user_1";
  const std::string token_ = auth::testing::session_token("user_1", "sess_1");

  FakeBackend backend_;
  // Reads the address of backend_, so it must be declared after it, and it has to be in place
  // before app_ is built.
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  time::testing::ManualClock clock_ = auth::testing::clock_at_now();
  std::shared_ptr<RecordingAborter> direct_ = std::make_shared<RecordingAborter>();
  std::shared_ptr<RecordingAborter> relayed_ = std::make_shared<RecordingAborter>();
  app::NoteEmbeddingsHook hook_;
  bool with_relay_ = false;  // the state's relay manager reaches the fake backend's relay
  bool header_in_keyring_ = false;
  // Declared last so that it is destroyed first among these members: the app holds a pointer to
  // clock_ and talks to backend_, which must both outlive it.
  std::unique_ptr<TestApp> app_;
};

// The state's own relay manager is among the sessions that sign-out aborts: the relay hears "abort" and a close.
TEST_F(SignedInApp, SignOutAbortsTheRelayedSessionOnTheWire) {
  // Must come before sign_in, which builds the app and with it the relay connection.
  with_relay_ = true;
  sign_in();
  // Nothing is ever sent on this channel, so no audio message can slip in between the start and
  // the abort, and the positions checked below stay fixed.
  contracts::WatchSender<std::optional<audio::CaptureChunk>> frames(std::nullopt);
  auto& relay = *app().handle.state->cloud_live();
  auto started = relay.start_with_vocabulary_owned("session-token", std::nullopt, std::nullopt, frames.subscribe(),
                                                   16000);
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ(app().call("clear_clerk_token", "{}"), "ok:null");
  // The messages reach the fake relay on their own time, so the test waits for all three: the
  // start at index 0, the abort at 1 and the close at 2.
  backend_.wait_for_relay_received(3);
  const auto received = backend_.relay_received();
  EXPECT_EQ(received[1].data, R"({"type":"abort"})");
  EXPECT_EQ(received[2].kind, net::WebSocketMessageKind::Close);
  // An empty result shows that the manager let go of the session too, and not just that the relay
  // was told.
  EXPECT_FALSE(relay.take_active());
}

TEST_F(SignedInApp, SignOutAbortsEveryLiveSessionAndMovesTheGenerations) {
  sign_in();
  // Read after the sign-in, so the difference below counts the sign-out's step alone.
  const auto capture_before = app().handle.state->capture().capture_generation();
  EXPECT_EQ(app().call("clear_clerk_token", "{}"), "ok:null");
  EXPECT_EQ(direct_->aborts, 1);
  EXPECT_EQ(relayed_->aborts, 1);
  EXPECT_EQ(app().handle.state->capture().privacy_generation()->load(), 1u);
  EXPECT_EQ(app().handle.state->capture().capture_generation(), capture_before + 1);
}

// Plants the same kinds of data for this account and for another one, deletes the account, and
// checks that only its own are gone. Each item that must survive guards against a removal that
// reaches too far.
TEST_F(SignedInApp, DeletionRemovesTheKeyringItemsAndAbortsLiveSessions) {
  sign_in();
  auto& keyring = app().fakes.credentials;
  using namespace sync::key_store;
  // The key store files its items under a name derived from the scope, not under the scope itself,
  // so both forms are planted to show that only the derived one is removed.
  const std::string account = account_name(kOwner);
  const std::string other = account_name("auth:other:user");
  keyring.put(kRootKeyService, account, "root");
  keyring.put(kStagedRootKeyService, account, "staged");
  keyring.put(kDeviceAuthService, account, "device");
  keyring.put(kRootKeyService, kOwner, "an item under the bare scope is not the key store's");
  keyring.put(kRootKeyService, other, "someone else's");
  set_sync_state(kOwner, "enabled", "true");
  set_sync_state("auth:other:user", "enabled", "true");
  const auto spool = sync::engine::bootstrap_spool_directory(app().handle.state->recordings_dir(), kOwner);
  const auto other_spool = sync::engine::bootstrap_spool_directory(app().handle.state->recordings_dir(), "auth:other:user");
  std::filesystem::create_directories(spool);
  std::filesystem::create_directories(other_spool);
  std::ofstream(spool / "bucket-1.bin") << "spooled";
  // The transfer row inserted below points at this file. The deletion has to remove both, since
  // the file would have nothing left to refer to it once the row is gone.
  const auto container = app().handle.state->recordings_dir() / ".sync-assets" / "a1.oxa";
  std::filesystem::create_directories(container.parent_path());
  std::ofstream(container) << "sealed";
  exec(std::string("INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, remote_asset_id) "
                   "VALUES (1, '/r/one.wav', 1000, 10, '") + kOwner + "', 'a1');" +
       "INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
       "manifest_json, status, created_at, updated_at) VALUES ('" + kOwner + "', 'a1', 1, 'upload', '" +
       container.string() + "', '{}', 'uploading', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');");
  // Set by hand because no sync has run here; without it the check that the deletion clears the
  // scope would pass on a value that was never set.
  app().handle.state->sync_runtime()->status().write()->account_scope = kOwner;
  const auto capture_before = app().handle.state->capture().capture_generation();
  // The expected generation is the one that sign_in was given. It is how the deletion tells later
  // whether the same session is still current.
  EXPECT_EQ(app().call("delete_orlix_account", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            R"(ok:{"deleted":true,"localDataRetained":false,"syncCredentialsRemoved":true})");
  for (auto service : {kRootKeyService, kStagedRootKeyService, kDeviceAuthService}) {
    EXPECT_EQ(*keyring.load(service, account), std::nullopt) << service;
  }
  EXPECT_TRUE(*keyring.load(kRootKeyService, kOwner));
  EXPECT_EQ(*keyring.load(kRootKeyService, other), "someone else's");
  EXPECT_EQ(sync_state("enabled"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(spool));
  EXPECT_TRUE(std::filesystem::exists(other_spool));
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_EQ(first_text("SELECT COUNT(*) FROM sync_asset_transfers"), "0");
  // Proves two things: the link to the remote asset is cleared, and the recording itself is kept.
  // Had the row been deleted, first_text would return "?" and not "1".
  EXPECT_EQ(first_text("SELECT remote_asset_id IS NULL FROM recordings WHERE id = 1"), "1");
  EXPECT_EQ(sync_state("enabled", "auth:other:user"), "true");
  EXPECT_EQ(app().handle.state->sync_runtime()->status().read()->account_scope, std::nullopt);
  EXPECT_EQ(direct_->aborts, 1);
  EXPECT_EQ(relayed_->aborts, 1);
  EXPECT_EQ(app().handle.state->capture().capture_generation(), capture_before + 1);
  // The sign-out moves the generation from 1 to 2, so anything still holding 1 no longer matches
  // the current session.
  EXPECT_EQ(store().clerk_session_generation(), 2u);
  EXPECT_EQ(store().local_owner_key(), contracts::kSignedOutOwnerKey);
}

// A sync run of another process holds the account's lock: nothing of the account's sync data is removed, and
// the reply says so.
TEST_F(SignedInApp, ASyncHoldingTheAccountLockKeepsTheCredentialsAndSaysSo) {
  sign_in();
  auto& keyring = app().fakes.credentials;
  const std::string account = sync::key_store::account_name(kOwner);
  keyring.put(sync::key_store::kRootKeyService, account, "root");
  set_sync_state(kOwner, "enabled", "true");
  // Kept in a variable so that the lock stays held through the command, whose own attempt to take
  // it then fails. This stands in for a second process.
  auto held = sync::engine::try_acquire_account_sync_file_lock(app().handle.state->sync_locks_dir(), kOwner);
  ASSERT_TRUE(held);
  LogCapture logs;
  EXPECT_EQ(app().call("delete_orlix_account", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            R"(ok:{"deleted":true,"localDataRetained":false,"syncCredentialsRemoved":false})");
  EXPECT_EQ(*keyring.load(sync::key_store::kRootKeyService, account), "root");
  EXPECT_EQ(sync_state("enabled"), "true");
  EXPECT_EQ(logs.count_containing("Account deleted; local sync credential cleanup needs retry error=External service "
                                   "error: another ORLIX process is updating encrypted sync"),
            1u);
  // The backend has already deleted the account, so the local sign-out goes ahead even though the
  // sync cleanup could not.
  EXPECT_EQ(store().local_owner_key(), contracts::kSignedOutOwnerKey);
}

TEST_F(SignedInApp, AKeyringThatCannotRemoveStillSignsOutAndSaysSo) {
  sign_in();
  LogCapture logs;
  // Switched on after sign_in, so that the deletion is what meets the failing keyring and the
  // session itself is set up normally.
  app().fakes.credentials.set_failing(true);
  EXPECT_EQ(app().call("delete_orlix_account", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            R"(ok:{"deleted":true,"localDataRetained":false,"syncCredentialsRemoved":false})");
  EXPECT_EQ(logs.count_containing("Account deleted; local sync credential cleanup needs retry error=External service "
                                   "error: secure sync key storage failed"),
            1u);
  // The cause is logged once where the keyring call fails and the outcome once by the deletion.
  // The counts of exactly one also show that the cleanup is not retried within the command.
  EXPECT_EQ(logs.count_containing("Sync key could not be removed from secure storage error=External service error: "
                                   "keyring unavailable"),
            1u);
  // A keyring failure must not leave the user signed in to a deleted account: the generation still
  // moves and the page is still told to drop its session.
  EXPECT_EQ(store().clerk_session_generation(), 2u);
  EXPECT_EQ(events_named(app(), "clerk-transport-auth-cleared"), 1u);
}

TEST_F(SignedInApp, AnotherSignInDuringTheRequestKeepsTheResultAndSkipsTheSignOut) {
  sign_in();
  LogCapture logs;
  // The handler runs while the command waits for its reply, which places the account change in the
  // middle of the request. The generation goes from 1 to 2 with the clear and to 3 with the new
  // session, so the 1 that the deletion was given is out of date when it resumes.
  backend_.server().route("DELETE", "/api/account", [this](const net::testing::RecordedHttpRequest&) {
    // The user signed out and another account signed in while the backend worked.
    store().clear();
    const auto generation = store().begin_clerk_session_sync("sess_2");
    EXPECT_TRUE(store().set_clerk_session(auth::testing::session_token("user_2", "sess_2"), std::nullopt, *generation));
    return net::testing::TestHttpReply{.body = R"({"deleted":true,"local_data_retained":false})"};
  });
  EXPECT_EQ(app().call("delete_orlix_account", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            R"(ok:{"deleted":true,"localDataRetained":false,"syncCredentialsRemoved":false})");
  EXPECT_EQ(store().local_owner_key(), "auth:https://clerk.example:user_2");
  // The handler clears the store directly and not through the sign-out command, so an abort or a
  // cleared event here could only come from the deletion acting on the new account's session.
  EXPECT_EQ(direct_->aborts, 0);
  EXPECT_EQ(events_named(app(), "clerk-transport-auth-cleared"), 0u);
  EXPECT_EQ(logs.count_containing("local sign-out skipped"), 1u);
}

// A session is begun but no token is pushed, so a session alone is not enough. The command must
// fail before anything is sent, which the empty request list confirms.
TEST_F(SignedInApp, WithoutATokenTheDeletionAsksForASignIn) {
  ASSERT_EQ(app().call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
  EXPECT_EQ(app().call("delete_orlix_account", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            "err:You must be signed in to delete your account.");
  EXPECT_TRUE(backend_.requests("/api/account").empty());
}

class EmbeddingsAtSignIn : public SignedInApp {
 protected:
  // The hook captures members that are constructed only after the base class. That works because
  // the base merely stores it: it first runs at a sign-in, when the whole fixture exists.
  EmbeddingsAtSignIn()
      : SignedInApp([this](db::ConnectionPool&, const std::string& owner_key) -> std::optional<std::string> {
          // A promise can be set only once, so a second backfill in the same test would throw
          // here. A returned string is the error text and an empty optional means success.
          ran_.set_value(owner_key);
          if (fail_) return "AI processing error: model missing";
          return std::nullopt;
        }) {}
  std::promise<std::string> ran_;
  bool fail_ = false;
};

TEST_F(EmbeddingsAtSignIn, TheBackfillRunsForTheOwner) {
  LogCapture logs;
  sign_in();
  // Blocks until the hook has run, because the backfill is a task of its own and may start after
  // the sign-in has replied.
  auto owner = ran_.get_future();
  EXPECT_EQ(owner.get(), kOwner);
  app().core.shutdown();  // waits for the backfill task
  EXPECT_EQ(logs.count_containing("Authenticated note embedding backfill failed"), 0u);
}

TEST_F(EmbeddingsAtSignIn, AFailedBackfillIsLogged) {
  fail_ = true;
  LogCapture logs;
  sign_in();
  EXPECT_EQ(ran_.get_future().get(), kOwner);
  // The hook fulfils the promise before it returns, so the failure is logged some time after get()
  // comes back. Counting without this wait would race with that log line.
  app().core.shutdown();
  EXPECT_EQ(logs.count_containing("Authenticated note embedding backfill failed: AI processing error: model missing"),
            1u);
}


// A note of the account that a quit left pending with its transcript and no metadata, and what the backend made
// of the account's notes.
class InterruptedNotesAtSignIn : public SignedInApp {
 protected:
  // The first call also builds the app, so any flag has to be set and any log capture begun before
  // it. It gives 0 when no connection could be had.
  std::int64_t interrupted_note(std::string_view transcript) {
    auto conn = app().handle.state->db()->acquire();
    EXPECT_TRUE(conn);
    return conn ? store_interrupted_note(**conn, kOwner, transcript) : 0;
  }
  std::string note_row(std::int64_t id) {
    return first_text("SELECT title || '|' || processing_status FROM notes WHERE id = " + std::to_string(id));
  }
  // Compares the payload as well as the name, so the completion of another note does not count for
  // this one.
  std::size_t completions_of(std::int64_t id) {
    std::size_t n = 0;
    for (const auto& e : app().events.events()) n += e.name == "note-ai-complete" && e.payload == json::Value(id);
    return n;
  }
  // Gives the texts in the order of the requests, which lets a test check at once how many
  // extractions ran, for which notes and in what order.
  std::vector<std::string> extracted_texts() {
    std::vector<std::string> texts;
    for (const auto& request : backend_.requests("/api/cloud/extract")) {
      texts.push_back(nlohmann::json::parse(request.body)["text"].get<std::string>());
    }
    return texts;
  }
  // Call it only after the completion event has been waited for. The provider stored in the
  // metadata shows that the backend did the work, and the count of one that it was not done twice.
  void expect_enriched_by_the_backend(std::int64_t id) {
    EXPECT_EQ(note_row(id), "Cloud title|completed");
    EXPECT_EQ(first_text("SELECT json_extract(metadata, '$.analysisProvider') FROM notes WHERE id = " +
                         std::to_string(id)),
              "cloud");
    EXPECT_EQ(completions_of(id), 1u);
  }
  void script_extractions(std::size_t count) {
    backend_.script("POST", "/api/cloud/extract",
                    std::vector<net::testing::TestHttpReply>(count, FakeBackend::extraction_reply("other", "[]")));
  }

  // The start of the log line for a lookup that found notes, so counting it tells how many lookups
  // had something to resume.
  static constexpr std::string_view kResuming = "Resuming the enrichment of";
};

TEST_F(InterruptedNotesAtSignIn, ThePagesSignInOrderEnrichesTheAccountsNote) {
  script_extractions(1);
  // Stored before the sign-in, as a quit would have left it: the lookup happens when the account
  // becomes ready and would miss a note stored later.
  const auto note = interrupted_note("Quarterly budget review");
  sign_in_as_the_page_does();
  ASSERT_TRUE(app().events.wait_for("note-ai-complete")) << "the note was never resumed";
  expect_enriched_by_the_backend(note);
  EXPECT_EQ(extracted_texts(), std::vector<std::string>{"Quarterly budget review"});
}

// The scope is ready once per session: the same token again and a renewed token of the account look for
// nothing (the note stored meanwhile stands for one this process is enriching), and a new session of the
// account looks again.
TEST_F(InterruptedNotesAtSignIn, ATokenPushedAgainOrRenewedLooksForNothingAndANewSessionLooksAgain) {
  script_extractions(2);
  LogCapture logs;
  const auto first = interrupted_note("Quarterly budget review");
  sign_in_as_the_page_does();
  ASSERT_TRUE(app().events.wait_for("note-ai-complete"));
  ASSERT_EQ(logs.count_containing(kResuming), 1u);

  const auto meanwhile = interrupted_note("Groceries for the weekend");
  push_token(token_);
  push_token(auth::testing::session_token("user_1", "sess_1", 7200));
  // The notes are looked for before the reply: nothing more was found or queued.
  EXPECT_EQ(logs.count_containing(kResuming), 1u);
  // Still pending, although a lookup would have picked it up. This rules out a resume that was
  // started without being logged.
  EXPECT_EQ(note_row(meanwhile), "Pending transcription...|pending");

  ASSERT_EQ(app().call("clear_clerk_token", "{}"), "ok:null");
  // The first session had generation 1, the sign-out made it 2 and this one makes it 3, which the
  // next token must name.
  ASSERT_EQ(app().call("begin_clerk_session_sync", R"({"sessionId":"sess_2"})"), "ok:3");
  push_token(auth::testing::session_token("user_1", "sess_2"), 3);
  // Waits for two completions in total, since the first note's event is already in the log and
  // would satisfy a wait for one.
  ASSERT_TRUE(app().events.wait_for("note-ai-complete", std::chrono::seconds(30), 2));
  expect_enriched_by_the_backend(meanwhile);
  // The new lookup covers the same account, so this shows that a note already completed is not
  // enriched again.
  EXPECT_EQ(completions_of(first), 1u);
  EXPECT_EQ(extracted_texts(), (std::vector<std::string>{"Quarterly budget review", "Groceries for the weekend"}));
}

// After a restart the keyring gives the header back before the page signs in: the session begun on it already
// names the account, and the account's note is still enriched, whether the page pushes the header again or not.
class RestoredHeaderAtSignIn : public InterruptedNotesAtSignIn, public ::testing::WithParamInterface<bool> {};

TEST_P(RestoredHeaderAtSignIn, TheAccountsNoteIsEnriched) {
  // Has to come before interrupted_note, which builds the app and so decides whether the keyring
  // holds the header.
  header_in_keyring_ = true;
  script_extractions(1);
  LogCapture logs;
  const auto note = interrupted_note("Quarterly budget review");
  // The header is restored while the app is being built, which is why the log capture starts
  // before the note is stored.
  ASSERT_EQ(logs.count_containing("Restored the Clerk transport header from durable storage"), 1u);
  EXPECT_EQ(store().local_owner_key(), contracts::kSignedOutOwnerKey) << "no session is synced before the page's";

  sign_in_as_the_page_does(/*push_header=*/GetParam());
  ASSERT_TRUE(app().events.wait_for("note-ai-complete")) << "the note was never resumed";
  expect_enriched_by_the_backend(note);
}

// Runs the test once with the header pushed again and once without; the function turns the flag
// into a readable suffix for the test's name.
INSTANTIATE_TEST_SUITE_P(Pushes, RestoredHeaderAtSignIn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TheHeaderAgain" : "NoHeader"; });

// A capture stopped once the session began on the restored header and before the page's token arrives: the
// token comes while the capture's own extraction is on its way, and the sign-in leaves the note to it.
TEST_F(InterruptedNotesAtSignIn, ACaptureStoppedBeforeTheTokenIsExtractedOnce) {
  header_in_keyring_ = true;
  // Two replies are ready although one extraction is expected. A wrongly repeated one would then
  // succeed and show up in extracted_texts, and not be hidden behind an unscripted request.
  script_extractions(2);
  LogCapture logs;
  ASSERT_EQ(app().call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
  ASSERT_EQ(store().local_owner_key(), kOwner) << "the restored header names the account";
  // The token is pushed while the extraction request is held, so the sign-in's lookup runs when
  // the note is unfinished but already being worked on. Pushed earlier or later, it would miss
  // that moment.
  backend_.hold_next("POST", "/api/cloud/extract", [this] { push_token(token_); });
  backend_.script("POST", "/api/cloud/format",
                  {{.status = 200,
                    .headers = {{"Content-Type", "application/json"}},
                    .body = R"({"formatted":"hello from the cloud","detected_mode":"notes","confidence":0.8})"}});

  ASSERT_EQ(app().call("start_recording", "{}"), R"(ok:"Recording started")");
  // Set after the start, because the capture that last() gives belongs to the recording just
  // begun, and before the stop, which reads the samples.
  app().audio.last()->set_stop_samples(std::vector<std::int16_t>(16000, 700));
  const auto stopped = app().respond("stop_and_transcribe", "{}");
  ASSERT_TRUE(stopped.ok) << stopped.body;
  const auto note = nlohmann::json::parse(stopped.body)["noteId"].get<std::int64_t>();
  ASSERT_TRUE(app().events.wait_for("note-ai-complete")) << "the capture's enrichment never ended";

  EXPECT_EQ(logs.count_containing(kResuming), 0u) << "the sign-in left the note to its capture's enrichment";
  // A single entry proves that the note was extracted once, by the capture itself. The resume log
  // alone would not show a second extraction that was started by another path.
  EXPECT_EQ(extracted_texts(), std::vector<std::string>{std::string(FakeBackend::kDefaultTranscript)});
  expect_enriched_by_the_backend(note);
}

}  // namespace
}  // namespace orlix::testing
