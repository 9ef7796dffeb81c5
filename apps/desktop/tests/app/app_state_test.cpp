/*
 * Exercises the application state against fakes: audio input switching, capture ownership,
 * recording sessions, generation counters and the agent's configuration. The fixture builds a
 * state over a temporary database; tests steer the fake audio factory and account, then read back
 * what the state did. The count of requested audio configurations is the main witness: it is 1
 * after construction, and an attempt to create a service adds one even when it fails. Tests of the
 * stored configuration pass in a layout under a temporary home, since the fixture has none by
 * default.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "app/testing/fake_account_session.h"
#include "app/testing/fake_audio_service.h"
#include "app/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "support/test_app.h"

namespace orlix::app {
namespace {

using testing::FakeAccountSession;
using testing::FakeAudioServiceFactory;

// A state over a migrated database in a temporary folder, with a fake audio factory and account.
struct StateFixture {
  // Failure has to be set before the state is built, because construction already asks the factory
  // for a service. Setting it afterwards would leave a working service in place.
  explicit StateFixture(std::optional<paths::StorageLayout> layout = std::nullopt, bool audio_fails_at_start = false) {
    audio.set_failing(audio_fails_at_start);
    state = std::make_unique<AppState>(AppStateDeps{
        .db = orlix::testing::open_migrated_database(dir.path() / "orlix.db"),
        .recordings_dir = dir.path() / "recordings",
        .account = account,
        .audio_factory = &audio,
        .steady_clock = &steady,
        .storage_layout = std::move(layout),
    });
  }
  // `state` comes last because it uses the members above: it holds pointers to `audio` and
  // `steady`, and its database lies in `dir`. Members are destroyed in reverse order, so the state
  // goes first.
  orlix::testing::TempDir dir;
  FakeAudioServiceFactory audio;
  std::shared_ptr<FakeAccountSession> account = std::make_shared<FakeAccountSession>();
  time::testing::ManualSteadyClock steady;
  std::unique_ptr<AppState> state;
};

TEST(AppState, StartsWithTheDefaultUserFoldersAndADefaultInput) {
  StateFixture f;
  EXPECT_EQ(f.state->user().name, "Default User");
  EXPECT_EQ(f.state->user().id, 1);
  EXPECT_EQ(f.state->user().email, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(f.dir.path() / "recordings"));
  // Construction makes exactly one request, and it equals a default-built configuration, so no
  // device is preferred.
  ASSERT_EQ(f.audio.requested().size(), 1u);
  EXPECT_EQ(f.audio.requested()[0], contracts::AudioServiceConfig{});
  // Pins the number itself: the comparison above would still pass if the default rate changed on
  // both sides.
  EXPECT_EQ(f.audio.requested()[0].sample_rate_hz, 16000u);
  EXPECT_TRUE(f.state->audio_input().service());
  EXPECT_EQ(f.state->audio_input().preferred(), std::nullopt);
}

// Blanks are trimmed first; then an empty name or "default" in any case means the system default,
// expressed as no value. The whole name has to match, so "Default Mic" remains a device.
TEST(AppState, AudioInputNamesAreNormalised) {
  const struct {
    const char* name;
    std::optional<std::string_view> requested;
    std::optional<std::string> input;
  } cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", " \t ", std::nullopt},
      {"default", "default", std::nullopt},
      {"default_any_case_with_blanks", "  DeFaUlT ", std::nullopt},
      {"longer_name_beginning_with_default", "Default Mic", "Default Mic"},
      {"named_device_trimmed", "  USB Mic\n", "USB Mic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalise_audio_input(c.requested), c.input);
  }
}

TEST(AppState, ConfiguringFromAReadAppliesWhatWasReadAndNothingOnAFailedRead) {
  StateFixture f;
  auto& input = f.state->audio_input();
  // The name that was read has blanks around it and is stored without them, so a read value is
  // normalised just like one given directly.
  EXPECT_TRUE(input.configure_from([]() -> Result<std::optional<std::string>> { return std::optional<std::string>(" USB Mic "); }));
  EXPECT_EQ(input.preferred(), "USB Mic");
  // A failed read hands its error back to the caller and must leave the preference of the first
  // read in place.
  auto failed = input.configure_from(
      []() -> Result<std::optional<std::string>> { return error::Error::database_message("locked"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "locked");
  EXPECT_EQ(input.preferred(), "USB Mic");
  // A second change waits for the first one's read and apply: the reads never overlap.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto reader = [&](std::string name) {
    return [&, name]() -> Result<std::optional<std::string>> {
      // A count other than 0 on entry means the other reader is still inside. The yield before the
      // decrement gives the other thread a chance to enter, so that a missing lock is more likely
      // to show.
      if (inside.fetch_add(1) != 0) overlapped = true;
      std::this_thread::yield();
      inside.fetch_sub(1);
      return std::optional<std::string>(name);
    };
  };
  std::thread a([&] { (void)input.configure_from(reader("A")); });
  std::thread b([&] { (void)input.configure_from(reader("B")); });
  // Both threads use locals of this test by reference, so they have to be joined before the
  // verdict is read and before those locals go away.
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
}

TEST(AppState, ConfiguringTheInputInUseChangesNothing) {
  StateFixture f;
  f.state->audio_input().configure(" default ");
  EXPECT_EQ(f.audio.requested().size(), 1u) << "the system default is already in use";
  f.state->audio_input().configure("USB Mic");
  // Names are compared after normalisation, so this one equals the device already in use. The
  // count therefore stays at 2: one request from construction and one from the switch just above.
  f.state->audio_input().configure(" USB Mic ");
  ASSERT_EQ(f.audio.requested().size(), 2u);
  EXPECT_EQ(f.audio.requested()[1].preferred_device, "USB Mic");
  EXPECT_EQ(f.state->audio_input().preferred(), "USB Mic");
}

TEST(AppState, InputChangeIsDeferredWhileCapturing) {
  StateFixture f;
  auto before = f.state->audio_input().service();
  // Marks the service made at construction as capturing. The switch must then leave three things
  // as they were: the service, the preference and the number of requests.
  f.audio.last()->set_capturing(true);
  f.state->audio_input().configure("USB Mic");
  EXPECT_EQ(f.state->audio_input().service(), before);
  EXPECT_EQ(f.state->audio_input().preferred(), std::nullopt);
  EXPECT_EQ(f.audio.requested().size(), 1u) << "nothing is created and nothing is retried";
}

TEST(AppState, InputChangesLogTheRequestedName) {
  const struct {
    const char* name;
    bool capturing;
    bool failing;
    std::string line;
  } cases[] = {
      {"configured", false, false, "Audio input configured: Default Mic"},
      {"deferred", true, false,
       "Audio input change deferred while capture is active or finalizing (requested=Default Mic)"},
      {"failed", false, true, "Failed to apply audio input Default Mic: Audio error: No input device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateFixture f;
    f.audio.last()->set_capturing(c.capturing);
    // Set after construction, so the fixture has its working service and only the switch below
    // meets the failure.
    f.audio.set_failing(c.failing);
    // The capture begins after the fixture is built, which keeps the start-up lines out and lets
    // the check demand exactly one line.
    testing::LogCapture log;
    // The name is built from a temporary: the line must still carry it after that is gone.
    f.state->audio_input().configure(std::string("  Default Mic  "));
    EXPECT_EQ(log.messages(), std::vector<std::string>{c.line});
  }
}

TEST(AppState, FailedCreationKeepsThePreviousService) {
  StateFixture f;
  auto before = f.state->audio_input().service();
  f.audio.set_failing(true);
  f.state->audio_input().configure("USB Mic");
  EXPECT_EQ(f.state->audio_input().service(), before);
  // The preference stays with the service really in use. Were "USB Mic" recorded here, a later
  // request for it could pass for the input in use and be skipped.
  EXPECT_EQ(f.state->audio_input().preferred(), std::nullopt);
}

TEST(AppState, WithoutAServiceEvenTheCurrentPreferenceCreatesOne) {
  StateFixture f(std::nullopt, /*audio_fails_at_start=*/true);
  EXPECT_FALSE(f.state->audio_input().service());
  f.audio.set_failing(false);
  // No value equals the preference already held, which changes nothing while a service exists.
  // Here none exists, so the call tries again: request 1 failed at construction, and request 2
  // succeeds.
  f.state->audio_input().configure(std::nullopt);
  EXPECT_TRUE(f.state->audio_input().service()) << "recording comes back";
  EXPECT_EQ(f.audio.requested().size(), 2u);
}

TEST(AppState, PutOffCreationIsTriedOnce) {
  StateFixture f(std::nullopt, /*audio_fails_at_start=*/true);
  f.state->audio_input().ensure_initialized();
  EXPECT_EQ(f.audio.requested().size(), 1u) << "nothing was put off";

  contracts::AudioServiceConfig config;
  config.preferred_device = "USB Mic";
  // Putting off stores a configuration for the next ensure_initialized. The first call uses it up
  // and fails, taking the count from 1 to 2; the second finds nothing left to try, so the count
  // stays at 2.
  f.state->audio_input().defer_init(config);
  f.state->audio_input().ensure_initialized();
  f.state->audio_input().ensure_initialized();
  ASSERT_EQ(f.audio.requested().size(), 2u) << "the failed creation is consumed";

  f.audio.set_failing(false);
  // After a failure the creation has to be put off anew. This time it succeeds as request 3, and
  // the last ensure_initialized adds none because a service is present.
  f.state->audio_input().defer_init(config);
  f.state->audio_input().ensure_initialized();
  EXPECT_TRUE(f.state->audio_input().service());
  f.state->audio_input().ensure_initialized();
  EXPECT_EQ(f.audio.requested().size(), 3u) << "a present service needs nothing";
}

TEST(AppState, TranscriptionClaimsAreExclusivePerNote) {
  StateFixture f;
  auto first = f.state->capture().claim_note_transcription(7);
  ASSERT_TRUE(first);
  EXPECT_FALSE(f.state->capture().claim_note_transcription(7)) << "a second claim waits for the first";
  auto other = f.state->capture().claim_note_transcription(8);
  EXPECT_TRUE(other) << "claims of other notes are independent";
  {
    // `moved` takes over the claim, so resetting the emptied `first` must not free the note. The
    // end of this block destroys `moved`, and that release lets the claim after it succeed.
    auto moved = std::move(*first);
    first.reset();
    EXPECT_FALSE(f.state->capture().claim_note_transcription(7)) << "moving a claim keeps it";
  }
  EXPECT_TRUE(f.state->capture().claim_note_transcription(7)) << "releasing frees the note";
}

TEST(AppState, CaptureOwnerIsCurrentOnlyInTheSameSession) {
  StateFixture f;
  const auto signed_out = f.state->capture().current_capture_owner_context();
  // Signed out still counts as an owner, with a key of its own and generation 0, so a capture made
  // without an account can be checked in the same way.
  EXPECT_EQ(signed_out, (CaptureOwnerContext{"local:default", 0}));
  EXPECT_TRUE(f.state->capture().capture_owner_is_current(signed_out));

  f.account->switch_to("user:42");
  EXPECT_FALSE(f.state->capture().capture_owner_is_current(signed_out)) << "a new sign-in";
  const auto signed_in = f.state->capture().current_capture_owner_context();
  EXPECT_TRUE(f.state->capture().capture_owner_is_current(signed_in));

  // Switching to the same account keeps the owner key but starts a later session. Comparing keys
  // alone would accept the old context, so the generation has to be part of the check.
  f.account->switch_to("user:42");
  EXPECT_FALSE(f.state->capture().capture_owner_is_current(signed_in)) << "same account, a later session";
}

TEST(AppState, ClearingTheOwnerAlsoClearsTheNote) {
  StateFixture f;
  f.state->capture().bind_capture_owner_context({"user:42", 3});
  f.state->capture().bind_capture_note_context(db::NoteType::Meeting, "standup");
  EXPECT_EQ(f.state->capture().capture_owner_context(), (CaptureOwnerContext{"user:42", 3}));
  const auto bound = f.state->capture().capture_note_context();
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->note_type, db::NoteType::Meeting);
  EXPECT_EQ(bound->meeting_template, "standup");
  // Only the owner is cleared by name. The note context must go with it, or the type and template
  // of this capture would still be there when another owner is bound.
  f.state->capture().clear_capture_owner_context();
  EXPECT_EQ(f.state->capture().capture_owner_context(), std::nullopt);
  EXPECT_EQ(f.state->capture().capture_note_context(), std::nullopt);
}

// The running listener may wait on other threads (the desktop's shortcut service) and may itself change the
// capture: it is called with no lock of the coordinator held, and reads the current state itself.
TEST(AppState, TheRunningListenerMayChangeTheCaptureItHears) {
  StateFixture f;
  auto& capture = f.state->capture();
  std::vector<bool> heard;
  capture.set_running_listener([&] {
    const bool running = capture.capture_running();
    // Registration records false as entry 1. The bind records true as entry 2 and cancels, which
    // calls the listener again from within itself, and that nested call records false as entry 3.
    // The size check ties the cancel to the second entry. Were a lock held during the call, the
    // nested change could block on it.
    heard.push_back(running);
    if (running && heard.size() == 2) capture.clear_capture_owner_context();  // a cancel from the listener
  });
  capture.bind_capture_owner_context({"user:42", 3});
  EXPECT_FALSE(capture.capture_running());
  // At once, the start, then the cancel made inside the start's call (whose own read came before it).
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

TEST(AppState, RecordingSessionStartsMovesAndEnds) {
  StateFixture f;
  // Without a session there is nothing to hand back, and a phase has nothing to apply to, so both
  // calls report that instead of creating a session.
  EXPECT_EQ(f.state->capture().end_recording_session(), std::nullopt);
  EXPECT_FALSE(f.state->capture().set_recording_phase(RecordingPhase::Active));
  f.state->capture().start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Starting, std::nullopt);
  EXPECT_TRUE(f.state->capture().set_recording_phase(RecordingPhase::Active));
  // Ending returns the session as it last stood, so the phase is Active and not the Starting it
  // began with; afterwards no session is left.
  const auto ended = f.state->capture().end_recording_session();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->mode, RecordingMode::Dictation);
  EXPECT_EQ(ended->phase, RecordingPhase::Active);
  EXPECT_FALSE(f.state->capture().recording_session());
  EXPECT_EQ(display_name(RecordingMode::Meeting), "Meeting");
  EXPECT_EQ(display_name(RecordingPhase::Stopping), "Stopping");
}

TEST(AppState, GenerationsOnlyGrowAndTellStaleWorkApart) {
  StateFixture f;
  // Advancing returns the new value, not the old one: the counter goes from 0 to 1, and 1 is the
  // token that work carries along to compare later.
  const auto token = f.state->capture().advance_capture_generation();
  EXPECT_EQ(token, 1u);
  EXPECT_EQ(f.state->capture().capture_generation(), token) << "the capture started under this token is current";
  EXPECT_EQ(f.state->capture().advance_capture_generation(), 2u);
  EXPECT_NE(f.state->capture().capture_generation(), token) << "work of the older token is stale";

  // Shared counters: a task keeps its handle and sees later changes.
  auto privacy = f.state->capture().privacy_generation();
  const auto recorded = privacy->load();
  // The increment goes through a second handle. The first one sees it only because both point to
  // the same counter; a copied number would still equal `recorded`.
  f.state->capture().privacy_generation()->fetch_add(1);
  EXPECT_NE(privacy->load(), recorded);
  // Dictation has a counter of its own: it gives 1 here although the capture generation has
  // already reached 2.
  EXPECT_EQ(f.state->capture().advance_dictation_generation(), 1u);
  EXPECT_EQ(f.state->capture().dictation_generation(), 1u);
}

TEST(AppState, AgentConfigIsLoadedOnceAndFeedsTheGate) {
  // In the last row the daily limit of 7 is valid by itself, yet 100 is expected: one bad value
  // discards the whole file, and no part of it is mixed with the defaults.
  const struct {
    const char* name;
    std::optional<std::string> file;  // agent.toml's text; none: no file
    std::uint32_t daily_limit;
    std::uint32_t rpm;
    std::string tone_line;
  } cases[] = {
      {"no_file", std::nullopt, 100, 60, "Agent config loaded: tone=professional"},
      {"hand_edited", "[budget]\ndaily_limit = 7\nrequests_per_minute = 3\n[personality]\ntone = \"dry\"\n", 7, 3,
       "Agent config loaded: tone=dry"},
      {"invalid_file_gives_all_defaults", "[budget]\ndaily_limit = 7\nrequests_per_minute = -3\n", 100, 60,
       "Agent config loaded: tone=professional"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orlix::testing::TempDir home;
    const paths::StorageLayout layout{home.path() / ".orlix/agent.toml", home.path() / ".orlix/logs",
                                      home.path() / ".orlix/models"};
    if (c.file) {
      std::filesystem::create_directories(home.path() / ".orlix");
      // The stream is a temporary that closes at the end of this statement, so the text is on disk
      // before the state reads it.
      std::ofstream(layout.agent_config_file) << *c.file;
    }
    // Opened before the fixture, because the expected lines are written while the state is being
    // built.
    testing::LogCapture log("orlix_desktop");
    StateFixture f(layout);
    EXPECT_EQ(log.count(c.tone_line), 1u);
    EXPECT_EQ(log.count(fmt::format("API gate initialized: daily_limit={}, rpm={}", c.daily_limit, c.rpm)), 1u);
    const auto gate = f.state->agent().api_gate()->state();
    EXPECT_EQ(gate.daily_limit, c.daily_limit);
    EXPECT_EQ(gate.request_cap, c.rpm);
    // The gate starts full: with a cap of 3, all 3 requests are available at once. Its last refill
    // is the fixture's manual clock reading, which shows that the gate runs on the injected clock.
    EXPECT_EQ(gate.available_requests, c.rpm);
    EXPECT_EQ(gate.last_refill, f.steady.now());
    EXPECT_EQ(f.state->agent().current_state(), agent::AgentState(agent::Idle{}));
    EXPECT_EQ(f.state->agent().metrics()->min_latency_ms(), agent::AgentMetrics::kNoLatency);
    EXPECT_EQ(f.state->agent().registry()->next_task_id(), 1u);
    if (c.file) {
      EXPECT_EQ(orlix::testing::read_file(layout.agent_config_file), *c.file) << "loading never writes";
    } else {
      EXPECT_FALSE(std::filesystem::exists(layout.agent_config_file)) << "writing the default is start-up's job";
    }
  }
}

TEST(AppState, WithoutAStorageLayoutTheAgentRunsOnDefaultsAndCannotSave) {
  StateFixture f;
  // The configuration stays readable without a layout; the operations that need a path are the
  // ones that refuse below.
  EXPECT_EQ(f.state->agent().config_copy(), agent::AgentConfig::platform_default());
  auto saved = f.state->agent().persist_config(f.state->agent().config_copy());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), AppFailure(AppFailureKind::NoStorage, "Storage layout not initialized"));
  auto logs = f.state->agent().lifecycle_manager(30);
  ASSERT_FALSE(logs);
  EXPECT_EQ(logs.error(), AppFailure(AppFailureKind::NoStorage, "Storage layout not initialized"));
}

TEST(AppState, PersistingReplacesTheFileAndKeepsAnInvalidOneAside) {
  orlix::testing::TempDir home;
  const paths::StorageLayout layout{home.path() / ".orlix/agent.toml", home.path() / ".orlix/logs",
                                    home.path() / ".orlix/models"};
  std::filesystem::create_directories(home.path() / ".orlix");
  // `budget` is a plain number here, where a readable file has a table of that name, so this file
  // does not load as a configuration.
  std::ofstream(layout.agent_config_file) << "budget = 5\n";
  StateFixture f(layout);
  auto config = f.state->agent().config_copy();
  // Changes one field so that the final comparison cannot be met by a file that merely holds the
  // defaults.
  config.privacy.redact_mode = true;
  ASSERT_TRUE(f.state->agent().persist_config(config));
  // The rejected text is found unchanged under the added suffix, so a hand-edited file with a
  // mistake in it survives the save that replaces it.
  EXPECT_EQ(orlix::testing::read_file(home.path() / ".orlix/agent.toml.invalid"), "budget = 5\n");
  // Reads the file back with the ordinary loader, which proves that the saved text is valid and
  // that the changed field came through.
  EXPECT_EQ(*agent::AgentConfig::load_from(layout.agent_config_file), config);
}

}  // namespace
}  // namespace orlix::app
