// The live stages of a dictation's finalisation: the final transcript of the direct session, then of the
// relayed one, each waited for within its budget under the privacy guard. A stage ends the run (the transcript,
// a usable latest text after a timeout or an error, or the no-speech fast failure of a short quiet clip) or
// hands over to the next stage, possibly forcing the local engine for a short clip whose transcript is empty.
//   if (auto done = finalise_live(context, LiveStage::Direct, direct_final(std::move(stop)))) return *done;
// Blocks up to the stage's budget.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "contracts/live_transcription.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "dictation/finalisation_context.h"
#include "orlix/core/result.h"

namespace orlix::dictation {

enum class LiveStage { Direct, CloudRelay };

// A live session as its stage sees it: the call that stops it and gives its final text, and its latest text.
struct LiveFinal {
  std::function<Result<std::string>(std::stop_token)> stop_and_get_final;
  std::string latest_text;
};
LiveFinal direct_final(std::unique_ptr<contracts::LiveTranscriptionStop> stop);
LiveFinal relay_final(cloud_live::CloudLiveTranscriptionStop stop);

// The run's outcome, or none to go on to the next stage.
std::optional<DictationTranscriptOutcome> finalise_live(FinalisationContext& context, LiveStage stage, LiveFinal live);

}  // namespace orlix::dictation
