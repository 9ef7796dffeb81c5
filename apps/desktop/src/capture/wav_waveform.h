// The amplitude strip of a recording: a WAV file reduced to a fixed number of buckets, each the mean magnitude
// of its samples relative to the loudest bucket, shaped by the power 0.62 so that quiet passages stay visible.
//   auto buckets = compute_wav_waveform(path, 72);   // 72 values in [0, 1], the loudest exactly 1
// Streams the file once through the WAV reader and keeps only the per-bucket sums, so memory does not grow
// with the recording's length. Blocks on the file: call it from the blocking pool.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "orlix/core/expected.h"

namespace orlix::capture {

// Channels are not separated: the interleaved samples are one stream, and sample i of T lands in bucket
// min(N-1, i*N/T). Integer samples count as |s| / 2^(bits-1) (8-bit ones centred first), 32-bit floats as
// |s|, each capped at 1 (NaN counts as 1). A silent or empty file gives N zeros. Fails with "Failed to open
// recording audio: ..." when the header cannot be read or the sample layout is not one the reader takes, and
// with "Failed to read recording audio: ..." on any read failure, a data chunk longer than the file included;
// nothing partial is returned. `buckets` must be at least 1.
Expected<std::vector<float>, std::string> compute_wav_waveform(const std::filesystem::path& path,
                                                                std::size_t buckets);

}  // namespace orlix::capture
