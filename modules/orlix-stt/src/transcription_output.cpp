#include "orlix/stt/transcription_output.h"

namespace orlix::stt {

const char* engine_provider_name(bool from_cloud) { return from_cloud ? "gladia" : "whisper_local"; }

}  // namespace orlix::stt
