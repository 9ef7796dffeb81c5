/*
 * Saves formatted dictations as notes in the test database and reads the rows back with SQL,
 * checking the title, the recording, the transcription, the links between them and the metadata
 * JSON. The fixture writes a stand-alone audio file and its recovery sidecar to a temporary
 * directory, and save() passes both on with fixed values that a test can vary. A successful save
 * removes the sidecar, while a failed one must leave no rows and keep it, so that the recording
 * can still be recovered. Title cutting and content hashing are tested as plain functions, without
 * the fixture.
 */
#include "dictation/dictation_note.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "dictation/content_hash.h"
#include "dictation/dictation_app_test.h"
#include "keyboard/content_hash.h"

namespace orlix::testing {
namespace {

class DictationNoteTest : public DictationAppTest {
 public:
  DictationNoteTest() {
    std::filesystem::create_directories(dir_.path());
    // The file is 4044 filler bytes and no real WAV; the expected file_size_bytes of 4044 is
    // therefore its size on disk, while the duration comes from the recording's own field.
    std::ofstream(wav_, std::ios::binary) << std::string(4044, 'w');
    std::ofstream(sidecar_) << "{}";
    recording_.wav_path = wav_.string();
    recording_.recovery_manifest_path = sidecar_.string();
    recording_.duration_ms = 2500;
  }

  // The fixed transcript language "en" differs from the "fr" of email_format(), so a stored row
  // shows which of the two was used. The confidence 0.5 has an exact binary form and reads back as
  // "0.5".
  dictation::DictationResult<std::int64_t> save(const dictation::DictationFormatOutcome& format,
                                                const std::optional<app::CursorContext>& context = std::nullopt,
                                                std::string_view transcript = "dear ana see you",
                                                std::optional<float> confidence = 0.5F) {
    return dictation::save_dictation_note(state(), {.recording = recording_,
                                                    .transcript = transcript,
                                                    .language = "en",
                                                    .provider = "Cloud-Gladia",
                                                    .owner_key = "local:default",
                                                    .confidence = confidence,
                                                    .format = format,
                                                    .context = context,
                                                    .status = db::ProcessingStatus::Pending});
  }
  // The count is returned as text, which lets a test join several counts into one string.
  std::string count(std::string_view table) { return text(fmt::format("SELECT COUNT(*) FROM {}", table)); }

  // The declaration order matters: wav_ and sidecar_ are initialised from dir_, so dir_ must be
  // declared before them.
  TempDir dir_;
  std::filesystem::path wav_ = dir_.path() / "20260719_080000_000000.wav";
  std::filesystem::path sidecar_ = dir_.path() / "20260719_080000_000000.wav.recovery.json";
  audio::RecordingResultDto recording_;
};

// The recipient, language and rules are all set, so each can be followed into the metadata; the
// tests for absent values start from this outcome and spoil one field.
dictation::DictationFormatOutcome email_format() {
  return {.formatted_text = "Dear Ana,\nsee you",
          .content_type = "email",
          .recipient = "Ana",
          .language = "fr",
          .model = "cloud-proxy",
          .rules_applied = R"(["fix_grammar"])",
          .confidence = 0.85F};
}

// The capture time has milliseconds, so the stored form shows that they survive: .120Z is written
// back as .120+00:00.
app::CursorContext slack_context() {
  return {.app_name = "Slack",
          .bundle_id = "com.slack.Slack",
          .window_title = "general",
          .captured_at = *time::parse_rfc3339("2026-07-19T08:00:00.120Z")};
}

TEST(DictationNoteTitle, IsTheFirstLineOfTheTrimmedTextCutAtAHundredCharacters) {
  struct Case {
    const char* name;
    std::string formatted, transcript, expected;
  };
  // Both long inputs have 150 characters, but the accented one takes 300 bytes in UTF-8. Its first
  // 100 characters are 200 bytes, hence substr(0, 200); a cut by bytes would keep just 50 of them.
  const std::string long_line(150, 'e');
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "é";
  const Case kCases[] = {
      {"a leading line break is trimmed away", "\nTwo words\nsecond line", "raw", "Two words"},
      {"a carriage return before the line feed goes", "Hello\r\nthere", "raw", "Hello"},
      {"150 characters keep their first 100", long_line, "raw", std::string(100, 'e')},
      {"characters are counted, not bytes", accented, "raw", accented.substr(0, 200)},
      {"a blank format falls back to the transcript", " \n ", "  spoken words\n more", "spoken words"},
      {"the line itself is not trimmed again", "Hi there \nmore", "raw", "Hi there "},
      {"both blank", "  ", "\n\t", "Keyboard Dictation"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The text is trimmed as a whole before its first line is taken. So a leading line break does
    // not give an empty title, while the blank at the end of "Hi there " stays, being inside the
    // trimmed text.
    EXPECT_EQ(dictation::dictation_note_title(c.formatted, c.transcript), c.expected);
  }
}

TEST_F(DictationNoteTest, StoresTheFourRowsWithTheDictationMetadataAndAcknowledgesTheSidecar) {
  auto note_id = save(email_format(), slack_context());
  ASSERT_TRUE(note_id) << note_id.error().text();
  const auto id = std::to_string(*note_id);
  // Each IS NULL gives 1, so the closing 111 means that the summary, the embedding and the
  // processing error are all unset on a new note.
  EXPECT_EQ(text("SELECT title || '|' || note_type || '|' || processing_status || '|' || owner_key || '|' || "
                 "(summary IS NULL) || (embedding IS NULL) || (processing_error IS NULL) FROM notes WHERE id = " +
                 id),
            "Dear Ana,|keyboard|pending|local:default|111");
  // The recording is reached through note_recordings, so a missing or wrong link fails this check
  // even if the recording row itself is right.
  EXPECT_EQ(text("SELECT r.file_path || '|' || r.duration_ms || '|' || r.file_size_bytes || '|' || r.owner_key "
                 "FROM note_recordings l JOIN recordings r ON r.id = l.recording_id WHERE l.note_id = " + id),
            wav_.string() + "|2500|4044|local:default");
  // The transcription must be the same one by both routes, from the note and from the link row.
  // Its language is the format's fr and not the transcript's en.
  EXPECT_EQ(text("SELECT t.text || '|' || t.language || '|' || t.provider || '|' || t.confidence || '|' || "
                 "(t.word_timestamps IS NULL) FROM notes n JOIN transcriptions t ON t.id = n.transcription_id "
                 "JOIN note_recordings l ON l.transcription_id = t.id WHERE n.id = " + id),
            "dear ana see you|fr|Cloud-Gladia|0.5|1");
  // The keys are in alphabetical order at each level, and the text, pipeline version and source
  // context are stored both at the top and under "dictation". The long 0.8500000238418579 is the
  // float 0.85 widened to a double.
  EXPECT_EQ(text("SELECT metadata FROM notes WHERE id = " + id),
            R"({"dictation":{"contentType":"email","formatConfidence":0.8500000238418579,)"
            R"("formattedText":"Dear Ana,\nsee you","language":"fr","model":"cloud-proxy","pipelineVersion":"v1",)"
            R"("rawText":"dear ana see you","recipient":"Ana","rulesApplied":"[\"fix_grammar\"]",)"
            R"("sourceContext":{"appName":"Slack","bundleId":"com.slack.Slack",)"
            R"("capturedAt":"2026-07-19T08:00:00.120+00:00","targetHint":"chat_message","webUrl":null,)"
            R"("windowTitle":"general"},"subject":null},"formattedText":"Dear Ana,\nsee you",)"
            R"("pipelineVersion":"v1","rawText":"dear ana see you","sourceContext":{"appName":"Slack",)"
            R"("bundleId":"com.slack.Slack","capturedAt":"2026-07-19T08:00:00.120+00:00",)"
            R"("targetHint":"chat_message","webUrl":null,"windowTitle":"general"},"template":"email",)"
            R"("templateConfidence":0.8500000238418579})");
  // The rows are stored by now, so the sidecar is no longer needed to recover the audio.
  EXPECT_FALSE(std::filesystem::exists(sidecar_));
}

TEST_F(DictationNoteTest, FieldsThatAreAbsentOrUnusableAreStoredAsTheirFallbacks) {
  // Both fields hold control characters and blanks only. The context is present but has nothing
  // left once cleaned, and must be stored like no context at all.
  app::CursorContext blank{.app_name = "\x07", .bundle_id = " \x01 "};
  app::CursorContext long_title = slack_context();
  long_title.window_title = std::string(300, 't');
  dictation::DictationFormatOutcome no_language = email_format();
  no_language.language.reset();
  dictation::DictationFormatOutcome empty_language = email_format();
  empty_language.language = "";
  dictation::DictationFormatOutcome nan_confidence = email_format();
  // JSON has no way to write NaN, so the confidence must become null in both places where it is
  // stored.
  nan_confidence.confidence = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* name;
    dictation::DictationFormatOutcome format;
    std::optional<app::CursorContext> context;
    std::string query, expected;
  };
  const Case kCases[] = {
      {"no format language: the transcript's", no_language, std::nullopt,
       "SELECT t.language FROM transcriptions t JOIN notes n ON n.transcription_id = t.id WHERE n.id = {}", "en"},
      {"an empty format language is still the format's", empty_language, std::nullopt,
       "SELECT '[' || t.language || ']' FROM transcriptions t JOIN notes n ON n.transcription_id = t.id "
       "WHERE n.id = {}",
       "[]"},
      {"no context", email_format(), std::nullopt,
       "SELECT json_type(metadata, '$.sourceContext') || json_type(metadata, '$.dictation.sourceContext') FROM "
       "notes WHERE id = {}",
       "nullnull"},
      {"a context that cleans to nothing", email_format(), blank,
       "SELECT json_type(metadata, '$.sourceContext') || json_type(metadata, '$.dictation.sourceContext') FROM "
       "notes WHERE id = {}",
       "nullnull"},
      {"a window title of 300 characters keeps 180", email_format(), long_title,
       "SELECT length(json_extract(metadata, '$.sourceContext.windowTitle')) FROM notes WHERE id = {}", "180"},
      {"a confidence that is no number", nan_confidence, std::nullopt,
       "SELECT json_type(metadata, '$.templateConfidence') || json_type(metadata, '$.dictation.formatConfidence') "
       "FROM notes WHERE id = {}",
       "nullnull"},
  };
  // The cases share one database and each adds a note, so every query picks its row by the id that
  // its own save returned. An optional without a value and an empty string are different cases:
  // the first falls back to "en", the second is stored as it is.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto note_id = save(c.format, c.context);
    ASSERT_TRUE(note_id) << note_id.error().text();
    // The query is known only at run time, so fmt::runtime is needed to use it as a format string;
    // its {} takes the note id.
    EXPECT_EQ(text(fmt::format(fmt::runtime(c.query), *note_id)), c.expected);
  }
}

// A vanished audio file does not fail the save: the dictated text is kept and the size is recorded
// as 0. The absent confidence must be stored as NULL, not as a number.
TEST_F(DictationNoteTest, AMissingWavFileIsStoredWithSizeZero) {
  std::filesystem::remove(wav_);
  auto note_id = save(email_format(), std::nullopt, "hello", std::nullopt);
  ASSERT_TRUE(note_id) << note_id.error().text();
  EXPECT_EQ(text("SELECT file_size_bytes FROM recordings"), "0");
  EXPECT_EQ(text("SELECT COALESCE(confidence, 'NULL') FROM transcriptions"), "NULL");
}

TEST_F(DictationNoteTest, AFailedLinkStoresNothingAndKeepsTheSidecarForRecovery) {
  // The trigger makes the database refuse the link row, which gives a failure in the middle of the
  // save without any change to the code under test.
  exec("CREATE TRIGGER refuse_links BEFORE INSERT ON note_recordings BEGIN SELECT RAISE(ABORT, 'link refused'); "
       "END;");
  auto note_id = save(email_format(), slack_context());
  ASSERT_FALSE(note_id);
  EXPECT_EQ(note_id.error().kind(), dictation::DictationFailureKind::Store);
  EXPECT_TRUE(note_id.error().text().starts_with("Failed to link dictation audio to note: Database error: "))
      << note_id.error().text();
  EXPECT_NE(note_id.error().text().find("link refused"), std::string::npos) << note_id.error().text();
  // Four zeros joined as text: the save is all or nothing, so the recording, transcription and
  // note must be gone along with the refused link.
  EXPECT_EQ(count("recordings") + count("transcriptions") + count("notes") + count("note_recordings"), "0000");
  EXPECT_TRUE(std::filesystem::exists(sidecar_));
}

TEST(DictationContentHashes, SeparateTheirPartsWithTheirOwnByte) {
  // SHA-256 of the two bytes 1F 1F, and of two line feeds.
  EXPECT_EQ(dictation::compute_content_hash("", "", ""),
            "b8c9e440ead3ddaccf7cc7e879d512a263272270df2d5504c0c3d1f85d16f9d9");
  EXPECT_EQ(keyboard::compute_content_hash("", "", ""),
            "75a11da44c802486bc6f65640aa48a730f0f684c5c07a42ba3cd1735eb3fb070");
  // Without a separator "ab" + "c" and "a" + "bc" would be the same bytes and two different
  // dictations would share a hash. The last check shows that the two functions differ even for
  // equal parts.
  EXPECT_NE(dictation::compute_content_hash("ab", "c", "note"), dictation::compute_content_hash("a", "bc", "note"));
  EXPECT_NE(keyboard::compute_content_hash("ab", "c", "note"), keyboard::compute_content_hash("a", "bc", "note"));
  EXPECT_NE(dictation::compute_content_hash("a", "b", "c"), keyboard::compute_content_hash("a", "b", "c"));
}

}  // namespace
}  // namespace orlix::testing
