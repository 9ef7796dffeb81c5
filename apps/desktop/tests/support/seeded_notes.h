// A database of notes for the note and recording command tests, written with SQL into an already migrated
// database: six notes of the signed-out owner ("local:default"), one of another account and one deleted,
// with transcriptions (stored segments, unusable ones, a 300- and a 220-character transcript), recordings
// whose WAV files lie in the recordings folder, two tags and four tasks.
//   ASSERT_TRUE(conn.execute_script(seeded_notes_sql(recordings_dir)));
//   write_seeded_recordings(recordings_dir);
//
// Notes (newest first): 5 deleted, 4 of "auth:other", 1 "Budget review" (meeting; summary; two recordings;
// three live tasks and one deleted; tags "finance", "q1"; stored segments), 2 "Long budget notes" (voice;
// blank summary; 300-character transcript; blank recording path), 3 "Exact budget" (task; 220-character
// transcript), 6 "Negative" (voice; duration -5; word timestamps that are not JSON).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orlix/audio/testing/wav_file_builder.h"

namespace orlix::testing {

// 300 characters: "budget " and 293 letters "a", as one word after it.
inline std::string long_transcript() { return "budget " + std::string(293, 'a'); }
// Exactly 220 characters, one of them two bytes long.
inline std::string exact_transcript() { return "budget \u00e9" + std::string(212, 'b'); }

inline std::string seeded_notes_sql(const std::filesystem::path& audio) {
  const auto file = [&](const char* name) { return (audio / name).string(); };
  return R"sql(
    INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at) VALUES
      (1, ')sql" + file("one.wav") + R"sql(', 3000, 2044, 'local:default', '2025-03-05T10:00:00+00:00'),
      (2, ')sql" + file("two.wav") + R"sql(', 1000, 1044, 'local:default', '2025-03-05T10:05:00+00:00'),
      (3, '   ', 5000, 0, 'local:default', '2025-03-04T10:00:00+00:00'),
      (4, ')sql" + file("three.wav") + R"sql(', 2000, 500, 'local:default', '2025-03-03T10:00:00+00:00'),
      (5, ')sql" + file("foreign.wav") + R"sql(', 2000, 500, 'auth:other', '2025-03-06T10:00:00+00:00'),
      (6, ')sql" + file("deleted.wav") + R"sql(', 2000, 500, 'local:default', '2025-03-07T10:00:00+00:00'),
      (7, ')sql" + file("negative.wav") + R"sql(', -5, 500, 'local:default', '2025-03-02T10:00:00+00:00');
    INSERT INTO transcriptions (id, recording_id, text, provider, language, confidence, word_timestamps,
                                owner_key) VALUES
      (1, 1, 'Budget review of the quarterly plan. Next steps agreed.', 'local', 'en', 0.9,
       '[{"start_ms":0,"end_ms":800,"text":"Budget review","speaker":"A","confidence":0.5},
         {"start_ms":800,"end_ms":2500,"text":"of the quarterly plan.","speaker":"B","confidence":0.75}]',
       'local:default'),
      (2, 2, 'Second clip.', 'local', 'en', 1, NULL, 'local:default'),
      (3, 3, ')sql" + long_transcript() + R"sql(', 'local', 'en', 1, '[]', 'local:default'),
      (4, 4, ')sql" + exact_transcript() + R"sql(', 'local', 'en', 1, NULL, 'local:default'),
      (5, 5, 'budget foreign', 'local', 'en', 1, NULL, 'auth:other'),
      (6, 6, 'budget deleted', 'local', 'en', 1, NULL, 'local:default'),
      (7, 7, 'First sentence. Second one!', 'local', 'en', 1, 'not json', 'local:default');
    INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at, deleted_at)
    VALUES
      (1, 1, 'Budget review', 'Quarterly budget summary', 'meeting', 'local:default',
       '2025-03-05T10:00:00+00:00', NULL),
      (2, 3, 'Long budget notes', '  ', 'voice', 'local:default', '2025-03-04T10:00:00+00:00', NULL),
      (3, 4, 'Exact budget', NULL, 'task', 'local:default', '2025-03-03T10:00:00+00:00', NULL),
      (4, 5, 'Foreign budget', NULL, 'voice', 'auth:other', '2025-03-06T10:00:00+00:00', NULL),
      (5, 6, 'Deleted budget', NULL, 'voice', 'local:default', '2025-03-07T10:00:00+00:00',
       '2025-03-08T10:00:00+00:00'),
      (6, 7, 'Negative', NULL, 'voice', 'local:default', '2025-03-02T10:00:00+00:00', NULL);
    INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES
      (1, 1, 1, '2025-03-05T10:00:00+00:00'), (1, 2, 2, '2025-03-05T10:05:00.250+00:00'),
      (6, 7, 7, '2025-03-02T10:00:00+00:00');
    INSERT INTO tags (id, name) VALUES (1, 'finance'), (2, 'q1');
    INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1), (1, 2);
    INSERT INTO tasks (id, note_id, user_id, owner_key, title, status, priority, review_status, action_type,
                       created_at, deleted_at) VALUES
      (1, 1, 1, 'local:default', 'a', 'pending', 'medium', 'auto', 'task', '2025-03-05T10:00:00+00:00', NULL),
      (2, 1, 1, 'local:default', 'b', 'done', 'medium', 'auto', 'task', '2025-03-05T10:00:00+00:00', NULL),
      (3, 1, 1, 'local:default', 'c', 'pending', 'medium', 'auto', 'task', '2025-03-05T10:00:00+00:00', NULL),
      (4, 1, 1, 'local:default', 'd', 'pending', 'medium', 'auto', 'task', '2025-03-05T10:00:00+00:00',
       '2025-01-01T00:00:00+00:00');
  )sql";
}

// 1000 samples of 16-bit mono: the first tenth at full scale, the rest quiet.
inline std::vector<std::int16_t> loud_first_tenth() {
  std::vector<std::int16_t> samples(1000, 100);
  for (std::size_t i = 0; i < 100; ++i) samples[i] = i % 2 == 0 ? 32767 : -32768;
  return samples;
}

// The WAV files of recordings 1, 2 and 4 to 7 (recording 3 has a blank path).
inline void write_seeded_recordings(const std::filesystem::path& audio) {
  std::filesystem::create_directories(audio);
  const auto samples = loud_first_tenth();
  audio::testing::write_wav_file(audio / "one.wav", {.sample_rate_hz = 16000}, audio::testing::pcm16_bytes(samples));
  for (const char* name : {"two.wav", "three.wav", "foreign.wav", "deleted.wav", "negative.wav"}) {
    audio::testing::write_wav_file(audio / name, {.sample_rate_hz = 16000},
                                   audio::testing::pcm16_bytes(std::vector<std::int16_t>(500, 0)));
  }
}

}  // namespace orlix::testing
