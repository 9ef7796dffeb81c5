// The live transcript of a meeting or voice capture, opened in the background so that it never delays or
// fails the start: the owner's custom vocabulary, a currency check, the session opened through the direct
// live-transcription manager, and a second check that removes a session whose capture ended meanwhile (and
// only that session: a newer capture's stays). The capture generation is the only coordination with the stop
// and cancel commands.
//   spawn_live_transcript_startup(app, {.generation = g, .owner_key = key, .manager = direct,
//                                       .frames = service->chunks(), .sample_rate_hz = rate});
// The startup runs on the blocking pool; it reports only through the manager and the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "contracts/live_session_starter.h"
#include "orlix/core/result.h"

namespace orlix::capture {

struct LiveTranscriptStartup {
  std::uint64_t generation = 0;  // the capture generation of the capture it belongs to
  std::string owner_key;
  std::shared_ptr<contracts::LiveSessionStarter> manager;
  contracts::WatchReceiver<std::optional<audio::CaptureChunk>> frames;
  std::uint32_t sample_rate_hz = 0;
  // The owner's custom vocabulary; by default read from the database.
  std::function<Result<std::vector<std::string>>()> build_vocabulary;
};

// Runs the startup on the calling thread (the tests' entry).
void run_live_transcript_startup(const app::AppHandle& app, LiveTranscriptStartup startup);
// Runs it on the blocking pool.
void spawn_live_transcript_startup(const app::AppHandle& app, LiveTranscriptStartup startup);

}  // namespace orlix::capture
