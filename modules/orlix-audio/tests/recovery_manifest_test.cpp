/*
 * Checks the recovery manifest in three stages: its exact JSON text, what the reader accepts, and
 * whether a manifest already in memory passes the identity check; names of recovery WAV files are
 * checked separately. The reader turns away malformed text, while the identity check judges values
 * against limits and a given time. Tests of writing and identity start from a fresh
 * sample_manifest() and change only the fields a case is about.
 */
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "orlix/audio/recovery/recovery_manifest.h"

namespace orlix::audio {
namespace {

using testing::at;

// A manifest that passes the identity check as it stands. The size fits the duration: 1500 ms of
// 16-bit mono at 16 kHz is 48000 bytes, plus a 44-byte WAV header.
ShutdownRecoveryManifest sample_manifest() {
  ShutdownRecoveryManifest m;
  m.state = RecoveryManifestState::Finalized;
  m.owner_key = "auth:issuer:subject";
  m.source = "voice-note";
  m.audio_file_name = "recording_20260116_031502_004211_000000000000002a.wav";
  m.duration_ms = 1500;
  m.file_size_bytes = 48044;
  m.captured_at = at("2026-01-16T03:15:02.123Z");
  return m;
}

TEST(RecoveryManifestTest, WritesCompactJsonWithKeysInDeclaredOrder) {
  struct Case {
    const char* name;
    RecoveryManifestState state;
    const char* captured_at;
    const char* owner_key;
    const char* expected;
  };
  // Times are written in UTC with no, three or six fraction digits, as many as the value needs:
  // 04:15:02+01:00 becomes 03:15:02Z, and 4 microseconds become .000004. Quotes in the owner key
  // are escaped.
  const Case cases[] = {
      {"finalized_with_milliseconds", RecoveryManifestState::Finalized, "2026-01-16T03:15:02.123Z",
       "auth:issuer:subject",
       R"({"version":2,"state":"finalized","ownerKey":"auth:issuer:subject","source":"voice-note",)"
       R"("audioFileName":"recording_20260116_031502_004211_000000000000002a.wav","durationMs":1500,)"
       R"("fileSizeBytes":48044,"capturedAt":"2026-01-16T03:15:02.123Z"})"},
      {"in_flight_whole_second_has_no_fraction", RecoveryManifestState::InFlight, "2026-01-16T04:15:02+01:00",
       "email:\"a\"@b",
       R"({"version":2,"state":"inFlight","ownerKey":"email:\"a\"@b","source":"voice-note",)"
       R"("audioFileName":"recording_20260116_031502_004211_000000000000002a.wav","durationMs":1500,)"
       R"("fileSizeBytes":48044,"capturedAt":"2026-01-16T03:15:02Z"})"},
      {"microseconds_take_six_digits", RecoveryManifestState::Finalized, "2026-01-16T03:15:02.000004Z",
       "auth:issuer:subject",
       R"({"version":2,"state":"finalized","ownerKey":"auth:issuer:subject","source":"voice-note",)"
       R"("audioFileName":"recording_20260116_031502_004211_000000000000002a.wav","durationMs":1500,)"
       R"("fileSizeBytes":48044,"capturedAt":"2026-01-16T03:15:02.000004Z"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownRecoveryManifest m = sample_manifest();
    m.state = c.state;
    m.owner_key = c.owner_key;
    m.captured_at = at(c.captured_at);
    const std::string text = json_write_shutdown_recovery_manifest(m);
    // Compared as text, so a change in key order or spacing fails here even though it would still
    // read back equal below.
    EXPECT_EQ(text, c.expected);
    auto back = json_read_shutdown_recovery_manifest(text);
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, m);
  }
}

// The fields after the head, all valid, so a case built on them is decided by its head alone. The
// time carries an offset on purpose, to show its conversion.
constexpr const char* kRest =
    R"("ownerKey":"o","source":"s","audioFileName":"recording_a.wav","durationMs":1,"fileSizeBytes":2,)"
    R"("capturedAt":"2026-01-16T04:15:02.5+01:00")";

// The head is joined directly to the rest and must bring its own trailing comma: `"version":2,`
// gives `{"version":2,"ownerKey":"o",...}`.
std::string with(std::string_view head) { return "{" + std::string(head) + kRest + "}"; }

TEST(RecoveryManifestTest, ReadsStrictly) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    // The state expected when a case names none; for rejected texts it is not looked at.
    RecoveryManifestState state = RecoveryManifestState::Finalized;
  };
  // Whitespace around the object is allowed, but other text after it is not. Unknown and repeated
  // keys are errors, as are numbers outside a field's range: 256 for the version or -1 for the
  // duration.
  const Case cases[] = {
      {"state_left_out_means_finalized", with(R"("version":2,)"), true},
      {"in_flight", with(R"("version":2,"state":"inFlight",)"), true, RecoveryManifestState::InFlight},
      {"state_in_object_form", with(R"("version":1,"state":{"finalized":null},)"), true},
      {"whitespace_around_the_object", " \n" + with(R"("version":2,)") + "\n ", true},
      {"capitalised_state", with(R"("version":2,"state":"Finalized",)"), false},
      {"unknown_key", with(R"("version":2,"extra":true,)"), false},
      {"repeated_key", with(R"("version":2,"version":2,)"), false},
      {"version_above_255", with(R"("version":256,)"), false},
      {"negative_duration", R"({"version":2,"ownerKey":"o","source":"s","audioFileName":"a","durationMs":-1,)"
                            R"("fileSizeBytes":2,"capturedAt":"2026-01-16T03:15:02Z"})", false},
      {"missing_owner", R"({"version":2,"source":"s","audioFileName":"a","durationMs":1,"fileSizeBytes":2,)"
                        R"("capturedAt":"2026-01-16T03:15:02Z"})", false},
      {"text_after_the_object", with(R"("version":2,)") + "x", false},
      {"empty_file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = json_read_shutdown_recovery_manifest(c.text);
    // The error may be asked for only when there is one, hence the choice inside the message.
    ASSERT_EQ(m.has_value(), c.accepted) << (m ? "" : m.error().to_string());
    if (m) {
      EXPECT_EQ(m->state, c.state);
      // Each accepted case ends in kRest, so one time serves them all: 04:15:02.5 at +01:00 is
      // 03:15:02.5 UTC.
      EXPECT_EQ(m->captured_at, at("2026-01-16T03:15:02.5Z")) << "offsets are converted to UTC";
    }
  }
}

TEST(RecoveryManifestTest, IdentityCheck) {
  // A fixed time keeps the limit on future captures independent of the day the test runs.
  const time::Timestamp now = at("2026-01-16T12:00:00Z");
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ShutdownRecoveryManifest&);
    bool valid;
  };
  // The limits come in pairs on both sides of the edge: 512 and 513 bytes for the owner, 64 and 65
  // for the source, five and six minutes ahead for the capture time. The blank owner includes
  // U+3000, a space outside ASCII. A duration of 1 << 63 is one more than a signed 64-bit integer
  // can hold.
  const Case cases[] = {
      {"as_written", [](ShutdownRecoveryManifest&) {}, true},
      {"version_1", [](ShutdownRecoveryManifest& m) { m.version = 1; }, true},
      {"version_3", [](ShutdownRecoveryManifest& m) { m.version = 3; }, false},
      {"version_0", [](ShutdownRecoveryManifest& m) { m.version = 0; }, false},
      {"owner_of_spaces", [](ShutdownRecoveryManifest& m) { m.owner_key = " \t\u3000 "; }, false},
      {"owner_of_512_bytes", [](ShutdownRecoveryManifest& m) { m.owner_key = std::string(512, 'k'); }, true},
      {"owner_of_513_bytes", [](ShutdownRecoveryManifest& m) { m.owner_key = std::string(513, 'k'); }, false},
      {"empty_source", [](ShutdownRecoveryManifest& m) { m.source = ""; }, false},
      {"source_of_64_bytes", [](ShutdownRecoveryManifest& m) { m.source = std::string(64, 's'); }, true},
      {"source_of_65_bytes", [](ShutdownRecoveryManifest& m) { m.source = std::string(65, 's'); }, false},
      {"duration_past_i64", [](ShutdownRecoveryManifest& m) { m.duration_ms = 1ull << 63; }, false},
      {"captured_five_minutes_ahead", [](ShutdownRecoveryManifest& m) { m.captured_at = at("2026-01-16T12:05:00Z"); },
       true},
      {"captured_six_minutes_ahead", [](ShutdownRecoveryManifest& m) { m.captured_at = at("2026-01-16T12:06:00Z"); },
       false},
      {"captured_a_year_ago", [](ShutdownRecoveryManifest& m) { m.captured_at = at("2025-01-16T12:00:00Z"); }, true},
      {"file_size_is_not_judged", [](ShutdownRecoveryManifest& m) { m.file_size_bytes = ~0ull; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sample for each case, so a refusal comes from the one field that was changed.
    ShutdownRecoveryManifest m = sample_manifest();
    c.change(m);
    EXPECT_EQ(recovery_manifest_identity_is_valid(m, now), c.valid);
  }
}

TEST(RecoveryManifestTest, RecoveryWavNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The prefix and the extension are matched with their case, while the part between them is free:
  // "x" will do. It must be valid UTF-8, though, and the byte FF never occurs in that.
  const Case cases[] = {
      {"recording_20260116_031502_004211_000000000000002a.wav", true},
      {"recording_x.wav", true},
      {"capture.wav", false},
      {"recording_x.WAV", false},
      {"Recording_x.wav", false},
      {"recording_\xFF.wav", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_recovery_wav_name(c.name), c.valid);
  }
}

}  // namespace
}  // namespace orlix::audio
