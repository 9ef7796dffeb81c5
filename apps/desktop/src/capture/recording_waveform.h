// The amplitude strip of one of the owner's recordings, read from its audio on this device. Blocks on the
// database and the file: call it from the blocking pool.
//   auto values = recording_waveform(state, recording_id, 72);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "capture/capture_failure.h"

namespace orlix::capture {

// compute_wav_waveform over the recording's file. NotFound "Recording not found" for a recording the local
// owner does not have, NotFound "Recording audio is not available on this device" when its path names no
// regular file inside the recordings folder, Store when the database fails, Failed with the decoder's message
// when the audio cannot be read, and Failed "Waveform task failed: …" when the decoding throws.
CaptureResult<std::vector<float>> recording_waveform(const app::AppState& state, std::int64_t recording_id,
                                                     std::size_t buckets);

}  // namespace orlix::capture
