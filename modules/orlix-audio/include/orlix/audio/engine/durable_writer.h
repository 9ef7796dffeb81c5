// The durable WAV writer: one thread per recording ("orlix-wav-writer") appends the samples that the capture
// callback hands over and, every second of audio, rewrites the WAV size fields and syncs the file, so a crash
// loses at most about one second. After a crash the file's header covers the audio up to the last checkpoint
// and the startup recovery repairs it from there.
//
//   auto started = start_durable_writer(std::move(prepared), {.channels = 1, .sample_rate_hz = 16000});
//   DurableWriterInput input = std::move(started->input);     // moved into the capture callback
//   input.enqueue(std::move(block));                          // never blocks
//   auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
//
// Threads: enqueue and writer_failed run on the capture callback's thread and never wait or lock; everything
// else runs on the audio thread. Hand-over goes through a bounded channel of 512 commands; a block that finds
// it full is dropped, counted in `overrun_samples` and owed as silence before the next block that gets
// through (or at Finalize), so the file keeps its timing.
//
// A failure of the writer thread ends it and is reported at once: writer_failed() turns true, failure()
// holds the error and DurableWriterHooks::on_failure runs; finish() returns the same error later. A recording
// about to pass the 32-bit size fields of the WAV header is finalized cleanly instead (size_limit_reached),
// and on_size_limit tells the owner to stop the capture.
//
// Dropping both ends without finish() abandons the recording: the thread checkpoints once more and ends, the
// file stays for the startup recovery, and owed silence is not written.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "orlix/audio/engine/bounded_channel.h"
#include "orlix/audio/engine/recording_file.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/core/error.h"
#include "orlix/core/result.h"

namespace orlix::audio {

// What travels to the writer thread. Only Samples are sent by the input; Finalize and Cancel by finish().
struct DurableWriterCommand {
  enum class Kind { Samples, Finalize, Cancel };
  Kind kind = Kind::Samples;
  std::vector<std::int16_t> samples;  // interleaved, a whole number of frames
  std::uint64_t silence_before = 0;   // zero samples owed before this block
};

enum class DurableWriterEnd { Finalize, Cancel };

struct DurableWriterReport {
  std::uint64_t samples_written = 0;  // interleaved samples in the file, silence included (saturating)
  std::uint64_t overrun_samples = 0;  // samples the input could not hand over
  bool finalized = false;             // the file was finished for keeps
  bool size_limit_reached = false;    // finalized early because the WAV size fields were full
};

struct DurableWriterHooks {
  // Runs once, on the writer thread, when the thread ends with an error; must not block for long. The audio
  // thread uses it to emit "audio-capture-warning" so the user does not talk on into nothing.
  std::function<void(const error::Error&)> on_failure;
  // Runs once, on the writer thread, after the file was finalized at the WAV size limit.
  std::function<void()> on_size_limit;
};

struct DurableWriterOptions {
  DurableWriterHooks hooks;
  // The most sample bytes the file may hold; 0 or anything above the format's limit means that limit
  // (max_wav_data_bytes). Smaller values exist so the limit can be exercised without 4 GiB of audio.
  std::uint32_t max_data_bytes = 0;
};

inline constexpr std::size_t kDurableWriterChannelCapacity = 512;

namespace detail {
struct DurableWriterShared;
}

// The producer end, owned by the capture callback.
class DurableWriterInput {
 public:
  DurableWriterInput(DurableWriterInput&&) noexcept = default;
  DurableWriterInput& operator=(DurableWriterInput&&) noexcept = default;
  ~DurableWriterInput();

  // Hands one block (a whole number of frames) to the writer without waiting and without a lock. When the
  // channel is full the block is dropped, counted as overrun and owed as silence; when the writer has ended it
  // is dropped and counted as overrun only.
  void enqueue(std::vector<std::int16_t> block);
  // True once the writer thread has failed. Lock-free.
  bool writer_failed() const;

 private:
  friend struct StartedDurableWriterAccess;
  DurableWriterInput(Sender<DurableWriterCommand> tx, std::shared_ptr<detail::DurableWriterShared> shared);

  Sender<DurableWriterCommand> tx_;
  std::shared_ptr<detail::DurableWriterShared> shared_;
};

// The owner end, kept by the engine until the recording is stopped or cancelled.
class ActiveDurableWriter {
 public:
  ActiveDurableWriter(ActiveDurableWriter&&) noexcept;
  ActiveDurableWriter& operator=(ActiveDurableWriter&&) noexcept;
  // Without finish(): abandons the recording (see above) and lets the thread finish on its own.
  ~ActiveDurableWriter();

  // Sends the command (waiting for room), waits without a time limit for the thread to end, and reports.
  // Errors (Audio unless noted): the thread's own error; "Durable audio writer has no worker thread";
  // "Durable audio writer panicked"; "Durable audio writer stopped before finalization" (the thread ended
  // before the command arrived). After a size-limit finalization, Finalize reports the finished file and
  // Cancel removes it (IO "Failed to discard cancelled recording: {}").
  Result<DurableWriterReport> finish(DurableWriterEnd end) &&;

  const std::filesystem::path& path() const { return path_; }
  // The error that ended the writer thread, once it has failed.
  std::optional<error::Error> failure() const;
  std::uint64_t overrun_samples() const;

 private:
  friend struct StartedDurableWriterAccess;
  ActiveDurableWriter(Sender<DurableWriterCommand> tx, std::filesystem::path path,
                      std::shared_ptr<detail::DurableWriterShared> shared, std::thread thread);

  Sender<DurableWriterCommand> tx_;
  std::filesystem::path path_;
  std::shared_ptr<detail::DurableWriterShared> shared_;
  std::thread thread_;
};

struct StartedDurableWriter {
  DurableWriterInput input;
  ActiveDurableWriter writer;
};

// Writes the header (sizes 0), checkpoints and syncs it, and starts the writer thread on the reserved file.
// Errors: Audio "Recording reservation was already consumed" (nothing touched); IO "Failed to clone WAV
// handle: {}"; Audio "Failed to initialize WAV stream: {}"; Audio "Failed to checkpoint WAV header: {}"; IO
// "Failed to persist WAV header: {}"; IO "Failed to start WAV writer thread: {}". After any but the first the
// file has been removed.
Result<StartedDurableWriter> start_durable_writer(PreparedRecording prepared, WavFormat format,
                                                  DurableWriterOptions options = {});

}  // namespace orlix::audio
