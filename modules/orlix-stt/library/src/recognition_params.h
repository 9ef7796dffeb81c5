// The library's parameters for one recognition run: greedy decoding with one candidate, nothing printed, the
// request's language, prompt and timestamps, as many threads as the cores the process may use, and the abort
// check on the request's stop token.
#pragma once

#include "orlix/stt/whisper/whisper_runtime.h"
#include "whisper_library.h"

namespace orlix::stt {

// The parameters point into `request` (its strings and its stop token): it must outlive the run.
whisper_full_params recognition_params(const WhisperLibrary& w, const RecognitionRequest& request);

}  // namespace orlix::stt
