/*
 * Maps the from-cloud flag to static strings: lower-case provider names and mixed-case display
 * names.
 */
#include "orlix/stt/transcription_output.h"

namespace orlix::stt {

const char* engine_provider_name(bool from_cloud) { return from_cloud ? "gladia" : "whisper_local"; }

const char* engine_display_name(bool from_cloud) { return from_cloud ? "Gladia" : "WhisperLocal"; }

}  // namespace orlix::stt
