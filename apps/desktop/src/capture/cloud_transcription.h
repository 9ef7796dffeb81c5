// The cloud transcription of a saved capture under the capture's rules: its account and privacy settings must
// still hold, the run has a deadline that grows with the recording, a privacy change waits while the audio is
// going out, and one expired session is renewed before giving up. Every error text tells the user what became
// of the audio (it stays queued); the pipeline keeps the recording pending whenever this fails.
//   std::string token = current_token;
//   auto t = transcribe_cloud_with_runtime(runtime, token, path, duration_ms, "fr", std::nullopt, stop);
// Blocks (upload, waits): run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cloud/cloud_transcription.h"
#include "app/transcription_runtime.h"
#include "capture/transcription_failure.h"
#include "orlix/core/expected.h"

namespace orlix::capture {

// 45 s plus 3 s a whole minute of audio, at most 900 s.
std::chrono::seconds cloud_transcription_deadline(std::uint64_t duration_ms);

// `access_token` is replaced in place whenever a newer token is found or obtained, so the caller keeps the
// newest. At most two runs of the upload: the second only after a renewed session, with its own deadline.
// A failure carries its reason: the guards' PrivacyChanged and AccountChanged, the backend's NoSpeech.
Expected<cloud::CloudTranscription, TranscriptionFailure> transcribe_cloud_with_runtime(
    const app::TranscriptionRuntime& runtime, std::string& access_token, const std::filesystem::path& audio_path,
    std::uint64_t duration_ms, std::optional<std::string> language, std::optional<std::vector<std::string>> vocabulary,
    std::stop_token stop = {});

}  // namespace orlix::capture
