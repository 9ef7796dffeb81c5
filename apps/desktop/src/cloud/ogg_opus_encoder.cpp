// The WAV to Ogg Opus transcode of the upload preparation: a mono downmix, linear resampling to 48 kHz and
// libopusenc, a block of 16,384 samples at a time so that memory stays small whatever the recording's length.
#include <opusenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "cloud/cloud_request_support.h"
#include "cloud/cloud_upload_asset.h"
#include "orlix/audio/engine/wav_reader.h"

namespace orlix::cloud {
namespace {

constexpr int kOpusRate = 48000;
constexpr std::size_t kPcmBlock = 16384;

CloudError failure(std::string_view what, std::string_view detail) {
  return CloudError::network(std::string(what) + std::string(detail));
}

struct CommentsDeleter {
  void operator()(OggOpusComments* c) const { ope_comments_destroy(c); }
};

// Releases the encoder on every path; one released after a failure is drained first. libopusenc cannot drain
// a stream that never received a sample (it aborts), so such an encoder is only destroyed.
class Encoder {
 public:
  explicit Encoder(OggOpusEnc* enc) : enc_(enc) {}
  ~Encoder() {
    if (enc_ == nullptr) return;
    if (!drained_ && wrote_) ope_encoder_drain(enc_);
    ope_encoder_destroy(enc_);
  }
  OggOpusEnc* get() const { return enc_; }
  void wrote() { wrote_ = true; }
  int drain() {
    drained_ = true;
    return ope_encoder_drain(enc_);
  }

 private:
  OggOpusEnc* enc_;
  bool drained_ = false;
  bool wrote_ = false;
};

// Collects mono samples at 48 kHz and hands them to the encoder in blocks.
class BlockWriter {
 public:
  explicit BlockWriter(Encoder& enc) : enc_(enc) { buffer_.reserve(kPcmBlock); }
  int push(double value) {
    // Halves away from zero, as std::round gives, without a library call per sample. Clamping first gives the
    // same sample and keeps the value within the integer conversion's range.
    const double clamped = std::clamp(value, -32768.0, 32767.0);
    const double whole = static_cast<double>(static_cast<std::int64_t>(clamped));
    const double rounded = std::fabs(clamped - whole) >= 0.5 ? whole + (clamped < 0 ? -1.0 : 1.0) : whole;
    buffer_.push_back(static_cast<opus_int16>(rounded));
    return buffer_.size() == kPcmBlock ? flush() : OPE_OK;
  }
  int flush() {
    if (buffer_.empty()) return OPE_OK;
    const int r = ope_encoder_write(enc_.get(), buffer_.data(), static_cast<int>(buffer_.size()));
    enc_.wrote();
    buffer_.clear();
    return r;
  }

 private:
  Encoder& enc_;
  std::vector<opus_int16> buffer_;
};

}  // namespace

std::optional<CloudError> encode_wav_to_ogg_opus(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination, std::stop_token stop) {
  auto reader = audio::WavSampleReader::open(source);
  if (!reader) return CloudError::network("Failed to open WAV for Opus upload: ", reader.error());
  if (reader->format() != audio::WavSampleFormat::Int16) {
    return failure("Unsupported WAV format for Ogg/Opus upload: ", source.string());
  }
  if (reader->info().sample_rate_hz == 0) return CloudError::network("WAV sample rate cannot be zero");
  const std::size_t channels = std::max<std::size_t>(reader->info().channels, 1);

  std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
  if (!comments) return failure("Failed to create Opus comments: ", "out of memory");
  int error = OPE_OK;
  Encoder encoder(ope_encoder_create_file(destination.string().c_str(), comments.get(), kOpusRate, 1, 0, &error));
  if (encoder.get() == nullptr) return failure("Failed to create Ogg/Opus encoder: ", ope_strerror(error));
  if (int r = ope_encoder_ctl(encoder.get(), OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP)); r != OPE_OK) {
    return failure("Failed to configure Opus application: ", ope_strerror(r));
  }
  if (int r = ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(static_cast<opus_int32>(kOggOpusBitrate)));
      r != OPE_OK) {
    return failure("Failed to configure Opus bitrate: ", ope_strerror(r));
  }
  if (int r = ope_encoder_ctl(encoder.get(), OPUS_SET_VBR(1)); r != OPE_OK) {
    return failure("Failed to enable Opus VBR: ", ope_strerror(r));
  }

  // Linear resampling of the mono values: output position p runs in input frames, `step` apart.
  const double step = static_cast<double>(reader->info().sample_rate_hz) / kOpusRate;
  BlockWriter out(encoder);
  std::uint64_t frame_index = 0;
  std::int64_t previous = 0;
  double position = 0;
  auto feed_frame = [&](std::int64_t mono) -> int {
    if (frame_index == 0) {
      position = step;
      previous = mono;
      ++frame_index;
      return out.push(static_cast<double>(mono));
    }
    const auto k = static_cast<double>(frame_index);
    while (position <= k) {
      const double w = std::clamp(position - (k - 1), 0.0, 1.0);
      if (int r = out.push(static_cast<double>(previous) + static_cast<double>(mono - previous) * w); r != OPE_OK) {
        return r;
      }
      position += step;
    }
    previous = mono;
    ++frame_index;
    return OPE_OK;
  };

  std::vector<std::int32_t> block(kPcmBlock);
  std::int64_t frame_sum = 0;
  std::size_t in_frame = 0;
  for (;;) {
    if (stop.stop_requested()) return cancelled_call();
    auto n = reader->read_int(block);
    if (!n) return CloudError::network("Failed to read WAV sample: ", n.error());
    if (*n == 0) break;
    for (std::size_t i = 0; i < *n; ++i) {
      frame_sum += block[i];
      if (++in_frame < channels) continue;
      // Integer division truncates toward zero, as the downmix requires.
      if (int r = feed_frame(frame_sum / static_cast<std::int64_t>(channels)); r != OPE_OK) {
        return failure("Failed to encode Ogg/Opus audio: ", ope_strerror(r));
      }
      frame_sum = 0;
      in_frame = 0;
    }
  }
  if (in_frame > 0) {
    if (int r = feed_frame(frame_sum / static_cast<std::int64_t>(in_frame)); r != OPE_OK) {
      return failure("Failed to encode Ogg/Opus audio: ", ope_strerror(r));
    }
  }
  // A source without samples still makes a valid (silent) stream rather than an encoder that cannot drain.
  if (frame_index == 0) out.push(0);
  if (int r = out.flush(); r != OPE_OK) return failure("Failed to encode Ogg/Opus audio: ", ope_strerror(r));
  if (int r = encoder.drain(); r != OPE_OK) return failure("Failed to finalize Ogg/Opus audio: ", ope_strerror(r));
  return std::nullopt;
}

}  // namespace orlix::cloud
