// The start of a dictation: refuses while another capture runs or stops, records the dictation's session and
// begins its lifecycle operation, starts the microphone, waits at most 1200 ms for the first audio, chooses
// how the speech will be transcribed ("local-batch" while privacy keeps it on the machine, "gladia-direct-live"
// with a direct live manager, else "cloud-live-relay"), launches the dictation's background work, shows the
// recording overlay and announces "dictation-started". Live transcription comes up afterwards in the
// background; a stop or cancel ends the dictation.
//   if (auto started = start_dictation(app); !started) return started.error();
// Blocks on the audio thread and the first-audio wait: run it on the blocking pool.
#pragma once

#include <chrono>
#include <string_view>
#include <variant>

#include "app/app_handle.h"
#include "app/dictation_lane.h"
#include "dictation/dictation_turn.h"
#include "dictation/start_failure.h"

namespace orlix::dictation {

inline constexpr std::chrono::milliseconds kFirstAudioWait{1200};
inline constexpr std::string_view kDictationEndedWhileStarting = "Dictation session ended while starting";

// The provider texts the lifecycle operation is bound to.
inline constexpr std::string_view kLocalBatchProvider = "local-batch";
inline constexpr std::string_view kDirectLiveProvider = "gladia-direct-live";
inline constexpr std::string_view kCloudLiveRelayProvider = "cloud-live-relay";

// Fails with one of the kinds of StartFailure, with its text. Acts in its turn among the dictation's control
// commands: `place` is the one its call took as it arrived, none for a caller that is no call. It holds the
// turn until it answers, so the command behind it finds the dictation running or refused.
StartResult<std::monostate> start_dictation(app::AppHandle& app, app::DictationLanePlace place = {});
// The same within a turn already taken (the toggle's).
StartResult<std::monostate> start_dictation(app::AppHandle& app, DictationTurn turn);

}  // namespace orlix::dictation
