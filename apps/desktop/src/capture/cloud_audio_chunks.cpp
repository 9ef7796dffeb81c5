/*
 * Works out how many uploads a recording needs from its length and estimated size, and streams a
 * 16-bit WAV into consecutive temporary files when one upload is not enough. Ownership of each
 * file follows its path: an open chunk owns the file while samples go in, then hands the path to a
 * finished chunk. A guard with an empty path owns nothing, and removal skips it. An error return
 * in the middle of a split therefore deletes the chunks already finished as well as the open one.
 */
#include "capture/cloud_audio_chunks.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "app/logging.h"
#include "orlix/audio/engine/private_wav_writer.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/uuid.h"

namespace orlix::capture {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// Rounds up without forming a + b - 1, which could wrap for a large `a`; `b` must not be zero. For
// 7,200,001 over 7,200,000 it gives 1 + 1 = 2.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Stops at the maximum instead of wrapping, so an enormous duration cannot turn into a small
// estimate that would skip the split.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

// Called from destructors, so it uses the error_code form of remove, which reports a file system
// failure instead of throwing it.
void remove_quietly(const std::filesystem::path& path, std::string_view failure) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    log::debug(app::kAppTarget, "{} path={} error={}", failure, path.string(), ec.message());
  }
}

constexpr std::string_view kChunkRemovalFailed = "Failed to remove temporary cloud transcription chunk";

// The chunk being written: its file goes with it unless it is handed over as a finished chunk.
struct OpenChunk {
  std::filesystem::path path;
  audio::PrivateWavWriter writer;
  ~OpenChunk() { remove_quietly(path, kChunkRemovalFailed); }
  OpenChunk(std::filesystem::path p, audio::PrivateWavWriter w) : path(std::move(p)), writer(std::move(w)) {}
  // Deleting the move also rules out copies, so no two objects own one file; the optional builds
  // the chunk in place with emplace.
  OpenChunk(OpenChunk&&) = delete;
};

// Needs `count` and `duration_ms` of at least 1. The stated duration only sets the size of a
// chunk; the loop runs over the samples the file holds, so the number of chunks can differ from
// `count`.
Expected<std::vector<CloudAudioChunk>, std::string> split_wav(const std::filesystem::path& path,
                                                              std::uint64_t file_size, std::uint64_t duration_ms,
                                                              std::uint64_t count) {
  auto reader = audio::WavSampleReader::open(path);
  if (!reader) return fmt::format("Failed to open WAV {}: {}", path.string(), reader.error().message());
  if (reader->format() != audio::WavSampleFormat::Int16) {
    return fmt::format("Unsupported WAV format for cloud chunking (expected 16-bit PCM): {}", path.string());
  }
  const auto& info = reader->info();
  if (info.sample_rate_hz == 0 || info.channels == 0) return fmt::format("Invalid WAV spec for {}", path.string());
  const std::uint64_t channels = info.channels;

  // The product can exceed 64 bits before the division. Three hours at 16,000 Hz are 10,800,000 *
  // 16,000 / 1000 = 172,800,000 frames; with a count of 2, each chunk takes 86,400,000.
  const unsigned __int128 exact_frames = static_cast<unsigned __int128>(duration_ms) * info.sample_rate_hz / 1000;
  const std::uint64_t frames = std::max<std::uint64_t>(
      exact_frames > kMaxU64 ? kMaxU64 : static_cast<std::uint64_t>(exact_frames), 1);
  // At least one frame a chunk, or the copy loop below would find no room and never advance.
  const std::uint64_t frames_per_chunk = std::max<std::uint64_t>(ceil_div(frames, count), 1);
  const std::uint64_t samples_per_chunk = saturating_mul(frames_per_chunk, channels);

  // A data chunk that declares more than the file holds ends at the last whole frame the file has.
  const std::uint64_t held_samples = file_size > info.data_offset ? (file_size - info.data_offset) / 2 : 0;
  std::uint64_t readable = std::min(reader->total_samples(), held_samples);
  // In stereo, 499 held samples become 498, so the last chunk does not end in half a frame.
  readable -= readable % channels;

  const audio::WavFormat format{.channels = info.channels, .sample_rate_hz = info.sample_rate_hz};
  const std::string split_id = uuid::new_v4();
  std::vector<CloudAudioChunk> chunks;
  std::optional<OpenChunk> open;

  auto close_chunk = [&]() -> std::optional<std::string> {
    const std::uint64_t samples = open->writer.samples_written();
    if (auto done = open->writer.finish(); !done) {
      return "Failed to finalize cloud chunk WAV: " + done.error().message();
    }
    // Emptying the open chunk's path first keeps the reset below from deleting the file just
    // handed over. The duration comes from the samples written: 86,400,000 mono samples at 16,000
    // Hz give 5,400,000 ms.
    chunks.emplace_back(std::exchange(open->path, {}), samples / channels * 1000 / info.sample_rate_hz, true);
    open.reset();
    return std::nullopt;
  };

  std::array<std::int32_t, 16384> block{};
  std::array<std::int16_t, 16384> samples{};
  std::uint64_t remaining = readable;
  while (remaining > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
    auto got = reader->read_int(std::span(block.data(), want));
    if (!got) return fmt::format("Failed to read WAV sample while splitting {}: {}", path.string(), got.error().message());
    // A reader that ends early is no error: what was copied so far still becomes the last chunk.
    if (*got == 0) break;
    remaining -= *got;
    // 16-bit values, as the format check ensured.
    std::transform(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got), samples.begin(),
                   [](std::int32_t v) { return static_cast<std::int16_t>(v); });
    std::span<const std::int16_t> pending(samples.data(), *got);
    while (!pending.empty()) {
      // The file is created only once a sample is waiting, so a recording that ends exactly on a
      // chunk boundary leaves no empty chunk.
      if (!open) {
        std::error_code ec;
        const auto folder = std::filesystem::temp_directory_path(ec);
        if (ec) return "Failed to create private cloud chunk WAV: " + ec.message();
        auto chunk_path = folder / fmt::format("orlix_cloud_chunk_{}_{}.wav", split_id, chunks.size() + 1);
        auto writer = audio::PrivateWavWriter::create(chunk_path, format);
        if (!writer) return "Failed to create private cloud chunk WAV: " + writer.error().message();
        open.emplace(std::move(chunk_path), std::move(*writer));
      }
      // One block may span two chunks. With 20,000 samples a chunk, the second block of 16,384
      // puts 3,616 into the first chunk and 12,768 into the next.
      const auto room = static_cast<std::size_t>(
          std::min<std::uint64_t>(samples_per_chunk - open->writer.samples_written(), pending.size()));
      if (auto written = open->writer.write_samples(pending.first(room)); !written) {
        return "Failed to write chunk sample: " + written.error().message();
      }
      pending = pending.subspan(room);
      if (open->writer.samples_written() == samples_per_chunk) {
        if (auto failed = close_chunk()) return *failed;
      }
    }
  }
  if (open && open->writer.samples_written() > 0) {
    if (auto failed = close_chunk()) return *failed;
  }
  if (chunks.empty()) return fmt::format("No cloud transcription chunks produced for {}", path.string());
  return chunks;
}

}  // namespace

// The source keeps its temporary flag, but with its path emptied its destructor removes nothing.
CloudAudioChunk::CloudAudioChunk(CloudAudioChunk&& other) noexcept
    : path(std::exchange(other.path, {})), duration_ms(other.duration_ms), temporary(other.temporary) {}

CloudAudioChunk& CloudAudioChunk::operator=(CloudAudioChunk&& other) noexcept {
  if (this != &other) {
    // The file owned so far goes first; once the path is overwritten nothing would remember to
    // delete it.
    if (temporary) remove_quietly(path, kChunkRemovalFailed);
    path = std::exchange(other.path, {});
    duration_ms = other.duration_ms;
    temporary = other.temporary;
  }
  return *this;
}

CloudAudioChunk::~CloudAudioChunk() {
  if (temporary) remove_quietly(path, kChunkRemovalFailed);
}

TemporaryAudioPath::TemporaryAudioPath(TemporaryAudioPath&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TemporaryAudioPath& TemporaryAudioPath::operator=(TemporaryAudioPath&& other) noexcept {
  if (this != &other) {
    remove_quietly(path_, "Failed to remove temporary merged audio");
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TemporaryAudioPath::~TemporaryAudioPath() { remove_quietly(path_, "Failed to remove temporary merged audio"); }

Expected<std::vector<CloudAudioChunk>, std::string> prepare_cloud_audio_chunks(const std::filesystem::path& path,
                                                                               std::uint64_t duration_ms) {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return fmt::format("Failed to read audio metadata for {}: {}", path.string(), ec.message());
  const bool is_wav = text::to_ascii_lowercase(path.extension().string()) == ".wav";

  const std::uint64_t d = std::max<std::uint64_t>(duration_ms, 1);
  // At 8,500 bytes a second a WAV meets the byte limit only after about 111,025 s, so the 7,200 s
  // limit decides its count. Other kinds are judged by their real size too.
  const std::uint64_t estimate = is_wav ? saturating_mul(ceil_div(d, 1000), kEstimatedWavBytesPerSecond) : size;
  const std::uint64_t count = std::max(ceil_div(d, kSingleUploadMaxDurationMs),
                                       ceil_div(std::max<std::uint64_t>(estimate, 1), kSingleUploadMaxBytes));

  std::vector<CloudAudioChunk> whole;
  if (count <= 1) {
    // The recording's own path goes out as not temporary, so dropping the chunk leaves the file in
    // place.
    whole.emplace_back(path, duration_ms, false);
    return whole;
  }
  if (!is_wav) {
    log::warn(app::kAppTarget,
              "Long cloud transcription audio is not WAV; sending original file without chunking file={} "
              "size_bytes={} duration_ms={}",
              path.string(), size, duration_ms);
    whole.emplace_back(path, duration_ms, false);
    return whole;
  }
  return split_wav(path, size, d, count);
}

}  // namespace orlix::capture
