// Received sync documents for the decoding and applying tests: one valid document of each kind with fixed
// sync ids, and the header an envelope would carry for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "orlix/sync/asset.h"
#include "orlix/sync/exercise_document.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/project_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/task_document.h"
#include "orlix/sync/workout_document.h"

namespace orlix::sync::testing {

// The device that sent the fixtures' envelopes.
inline constexpr std::string_view kSenderDeviceId = "0190a0b0-0000-7000-8000-0000000000d1";
// The ids are constants because the documents point at one another: the note names the project,
// the task names the note and the project, and the workout names the note. A test that changes one
// id has to change the references to it as well.
inline constexpr std::string_view kProjectId = "0190a0b0-0000-7000-8000-000000000001";
inline constexpr std::string_view kNoteId = "0190a0b0-0000-7000-8000-000000000002";
inline constexpr std::string_view kTranscriptionId = "0190a0b0-0000-7000-8000-000000000003";
inline constexpr std::string_view kRecordingId = "0190a0b0-0000-7000-8000-000000000004";
inline constexpr std::string_view kTaskId = "0190a0b0-0000-7000-8000-000000000005";
inline constexpr std::string_view kWorkoutId = "0190a0b0-0000-7000-8000-000000000006";
inline constexpr std::string_view kSetA = "0190a0b0-0000-7000-8000-000000000007";
inline constexpr std::string_view kSetB = "0190a0b0-0000-7000-8000-000000000008";
inline constexpr std::string_view kCustomExerciseId = "0190a0b0-0000-7000-8000-000000000009";
inline constexpr std::string_view kAssetId = "0190a0b0-0000-7000-8000-0000000000a5";
inline constexpr std::string_view kCatalogBench = "orlix:bench-press";
inline const time::Timestamp kSent{std::chrono::seconds(1'767'312'000)};

// The fifth value is the revision this one builds on, so revision 3 is sent as built on 2. The
// revision must be at least 1, because 0 - 1 would wrap round to the largest 64-bit number. The
// key epoch is 1; a test that needs another sets it before sealing.
inline SyncHeader header_for(SyncObjectKind kind, std::string_view object_id, std::uint64_t revision = 1,
                             bool deleted = false) {
  return SyncHeader{1, std::string(object_id), kind, 1, revision - 1, revision, 1, std::string(kSenderDeviceId), kSent,
                    deleted};
}

// A manifest that passes its checks: 100 bytes in one chunk.
inline AudioAssetManifest asset_manifest(std::string_view asset_id = kAssetId) {
  // The numbers depend on each other: 100 bytes fit in one chunk of 65536, so chunk_count is 1.
  // The digests are filler of the right form, 64 lower-case hex digits, and not hashes of any
  // audio.
  return AudioAssetManifest{.asset_id = std::string(asset_id), .format_version = 1, .key_epoch = 1,
                            .plaintext_size = 100, .encrypted_size = 194, .chunk_size = 65536, .chunk_count = 1,
                            .plaintext_sha256 = std::string(64, 'a'), .ciphertext_sha256 = std::string(64, 'b'),
                            .original_file_extension = "wav"};
}

inline ProjectDocument project_document() {
  return {std::string(kProjectId), "Atlas", "Move the office", "active", "green", "🚀", kSent, kSent, std::nullopt};
}

// 0.75 is exact in binary, so the value is unchanged after a trip through JSON text.
inline TranscriptionDocument transcription_document(std::string_view id = kTranscriptionId) {
  return {std::string(id), "Hello there", "en", "whisper", 0.75f, json::Value::array(), kSent};
}

// The transcription named here has to be one the same note carries. The asset id stands both in
// the recording and in its manifest, and the two have to agree.
inline RecordingDocument recording_document(std::string_view id = kRecordingId,
                                            std::string_view transcription = kTranscriptionId) {
  return {std::string(id), std::string(transcription), 1500, 16000, 1, 48000, RecordingAssetState::RemoteEncrypted,
          std::string(kAssetId), asset_manifest(), kSent, kSent, std::nullopt};
}

// The note carries its own transcription and recording. The primary transcription and the
// recording both name kTranscriptionId, so a second note made from this one needs new ids in all
// of these places.
inline NoteDocument note_document() {
  return {std::string(kNoteId), "Weekly sync", "We met.", "meeting", json::Value{{"source", "meeting"}},
          std::string(kProjectId), std::nullopt, 3, kSent, kSent, std::nullopt, std::string(kTranscriptionId),
          {"planning", "work"}, {transcription_document()}, {recording_document()}};
}

inline TaskDocument task_document() {
  return {std::string(kTaskId), std::string(kNoteId), std::string(kProjectId), "Call Lea", "About the lease",
          "in_progress", "medium", "Lea",
          time::Date{std::chrono::year(2026), std::chrono::month(1), std::chrono::day(9)},
          std::nullopt, "Find the number", "auto", "task", std::nullopt, std::nullopt, "call Lea", 0.5f, kSent, kSent,
          std::nullopt, std::nullopt};
}

// A custom exercise leaves the catalogue id empty, is named by its sync id and has its flag set;
// catalog_exercise fills these three the other way round.
inline ExerciseDocument custom_exercise() {
  return {std::nullopt, std::string(kCustomExerciseId), "Sled push", "legs", "sled", true};
}

inline ExerciseDocument catalog_exercise(std::string_view catalog_id = kCatalogBench,
                                         std::string_view name = "Bench Press") {
  return {std::string(catalog_id), std::nullopt, std::string(name), "chest", "barbell", false};
}

// Fields not set here keep their defaults, so the set has no deleted_at and counts as present.
inline FitnessSetDocument set_document(std::string_view id, ExerciseDocument exercise, std::int32_t number) {
  FitnessSetDocument s;
  s.sync_id = std::string(id);
  s.exercise = std::move(exercise);
  s.set_number = number;
  s.reps = 8;
  s.weight_kg = 60.5f;
  s.created_at = kSent;
  return s;
}

// The duration fits the two times: 45 minutes are 2700 seconds. The custom exercise is in the last
// set, so a test that calls sets.pop_back() keeps a workout that needs just the catalogue
// exercise.
inline WorkoutDocument workout_document() {
  return {std::string(kWorkoutId), std::string(kNoteId), "Push day", "strength", std::nullopt, "Europe/Paris", 60,
          kSent, kSent + std::chrono::minutes(45), 2700, "Felt strong", kSent,
          {set_document(kSetA, catalog_exercise(), 1), set_document(kSetB, custom_exercise(), 2)}};
}

}  // namespace orlix::sync::testing
