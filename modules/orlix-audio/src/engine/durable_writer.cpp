/*
 * Writes a recording's WAV file on a separate thread, fed through a bounded channel. enqueue()
 * only tries to send: a block refused by a full channel becomes a debt of silence, which the next
 * accepted block or the final command carries into the file. The thread updates the header and
 * syncs at intervals, and ends on Finalize, Cancel, the size limit, an error or the loss of its
 * senders. finish() sends the last command, joins the thread and only then reads the outcome from
 * the shared state.
 */
#include "orlix/audio/engine/durable_writer.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "engine/durable_writer_gate.h"
#include "engine/engine_log.h"
#include "engine/wav_file_writer.h"
#include "orlix/audio/durable_io.h"
#include "orlix/core/log.h"

namespace orlix::audio {

namespace detail {

// What the two ends and the thread share. The counters are touched by the capture callback, so they are
// atomics; the thread's result is written once, before the thread ends, and read after it was joined.
struct DurableWriterShared {
  // Grows with each refused block and is never reduced, unlike the debt in
  // pending_silence_samples, which is set to 0 when a command takes it over.
  std::atomic<std::uint64_t> overrun_samples{0};
  std::atomic<std::uint64_t> pending_silence_samples{0};
  // Stored with release after the cause is recorded, so writer_failed() can read it without taking
  // mu.
  std::atomic<bool> failed{false};

  struct Outcome {
    std::uint64_t samples_written = 0;
    bool finalized = false;
    bool size_limit_reached = false;
  };

  mutable std::mutex mu;
  std::optional<error::Error> failure;      // guarded by mu
  std::optional<Outcome> outcome;           // guarded by mu
  bool panicked = false;                    // guarded by mu
};

}  // namespace detail

struct StartedDurableWriterAccess {
  static DurableWriterInput input(Sender<DurableWriterCommand> tx, std::shared_ptr<detail::DurableWriterShared> s) {
    return DurableWriterInput(std::move(tx), std::move(s));
  }
  static ActiveDurableWriter writer(Sender<DurableWriterCommand> tx, std::filesystem::path path,
                                    std::shared_ptr<detail::DurableWriterShared> s, std::thread thread) {
    return ActiveDurableWriter(std::move(tx), std::move(path), std::move(s), std::move(thread));
  }
};

namespace {

using Shared = detail::DurableWriterShared;
using Outcome = detail::DurableWriterShared::Outcome;

// Linux keeps 15 bytes of a thread name, one short of "orlix-wav-writer".
constexpr char kWriterThreadName[] = "orlix-wav-write";

// Compares with the distance to the maximum before adding, because the sum itself would wrap. The
// maximum less 5, plus 10, gives the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Failures of the WAV stream are told as audio errors; io_error() serves the system work around
// it, such as sync, unlink and thread start.
error::Error audio_error(std::string_view what, const error::Error& cause) {
  return error::Error::audio(fmt::format("{}: {}", what, cause.message()));
}

error::Error audio_error(std::string_view what, const std::error_code& ec) {
  return error::Error::audio(fmt::format("{}: {}", what, os_error_text(ec)));
}

error::Error io_error(std::string_view what, const std::error_code& ec) {
  return error::Error::io_message(fmt::format("{}: {}", what, os_error_text(ec)));
}

// The body of the writer thread for one recording.
class WavWriterLoop {
 public:
  WavWriterLoop(Receiver<DurableWriterCommand> rx, WavFileWriter wav, UniqueFd sync_fd, std::filesystem::path path,
                std::shared_ptr<Shared> shared, std::uint64_t checkpoint_interval, std::uint32_t max_data_bytes,
                DurableWriterHooks hooks, std::shared_ptr<DurableWriterGate> gate)
      : rx_(std::move(rx)),
        wav_(std::move(wav)),
        sync_fd_(std::move(sync_fd)),
        path_(std::move(path)),
        shared_(std::move(shared)),
        checkpoint_interval_(checkpoint_interval),
        max_data_bytes_(max_data_bytes),
        hooks_(std::move(hooks)),
        gate_(std::move(gate)) {}

  // Closes the handles before it publishes how the thread ended. Whoever sees a failure can
  // therefore rely on the channel being closed already.
  void run() {
    ::prctl(PR_SET_NAME, kWriterThreadName, 0, 0, 0);
    // Waiting before the first recv() lets the channel fill up while the thread stands still.
    if (gate_) gate_->wait();
    bool abandoned = false;
    Result<Outcome> result = error::Error::audio("");
    // An exception that left the thread function would terminate the process. It is recorded
    // instead, and finish() turns it into an error; no hook is called for it.
    try {
      result = loop(abandoned);
    } catch (...) {
      end_handles();
      std::lock_guard lock(shared_->mu);
      shared_->panicked = true;
      shared_->failed.store(true, std::memory_order_release);
      return;
    }
    end_handles();
    if (!result) {
      {
        std::lock_guard lock(shared_->mu);
        shared_->failure = result.error();
      }
      shared_->failed.store(true, std::memory_order_release);
      // Nobody is left to hear about an abandoned recording; its owner (and whatever the hook refers to) is gone.
      if (!abandoned && hooks_.on_failure) hooks_.on_failure(result.error());
      return;
    }
    const bool at_limit = result->size_limit_reached;
    {
      std::lock_guard lock(shared_->mu);
      shared_->outcome = *result;
    }
    // Hooks run on this thread with mu released. They may call failure(), but not finish(), which
    // would join the thread from within itself.
    if (at_limit && hooks_.on_size_limit) hooks_.on_size_limit();
  }

 private:
  Result<Outcome> loop(bool& abandoned) {
    for (;;) {
      // Commands are taken in order, so Finalize comes after the blocks queued before it and none
      // of those is lost.
      std::optional<DurableWriterCommand> command = rx_.recv();
      if (!command) {
        abandoned = true;
        return on_abandoned();
      }
      switch (command->kind) {
        case DurableWriterCommand::Kind::Samples: {
          auto done = on_samples(*command);
          if (!done) return std::move(done).error();
          if (*done) return **done;
          break;
        }
        case DurableWriterCommand::Kind::Finalize: return on_finalize();
        case DurableWriterCommand::Kind::Cancel: return on_cancel();
      }
    }
  }

  // Samples still fitting under the size limit.
  std::uint64_t room_samples() const { return (max_data_bytes_ - std::min(max_data_bytes_, wav_.data_bytes())) / 2; }

  // Silence counts like captured samples, which keeps the reported total equal to what the file
  // holds.
  void count(std::uint64_t n) {
    samples_written_ = saturating_add(samples_written_, n);
    since_checkpoint_ = saturating_add(since_checkpoint_, n);
  }

  // An outcome when the recording ended here (at the size limit), nothing to go on.
  Result<std::optional<Outcome>> on_samples(const DurableWriterCommand& command) {
    // The silence stands for audio lost before this block, so it is written first and uses the
    // room first. With room for 50 samples, 30 of silence and a block of 40, the file gets 30 and
    // then 20.
    const std::uint64_t room = room_samples();
    const std::uint64_t silence = std::min(command.silence_before, room);
    const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(command.samples.size(), room - silence));
    if (silence > 0) {
      if (auto ec = wav_.write_silence(silence)) return audio_error("Failed to write WAV samples", ec);
      count(silence);
    }
    if (auto ec = wav_.write_samples(std::span(command.samples.data(), block))) {
      return audio_error("Failed to write WAV samples", ec);
    }
    count(block);
    // Only samples that did not fit end the recording. A block that fills the room exactly lets it
    // go on until the next sample arrives.
    if (silence < command.silence_before || block < command.samples.size()) {
      auto finished = finalize_file();
      if (!finished) return std::move(finished).error();
      log::warn(kEngineLogTarget, "WAV size limit reached; recording finalized recording_path={}", path_.string());
      return std::optional<Outcome>(Outcome{samples_written_, true, true});
    }
    // The sizes are rewritten before the sync, so one sync covers samples and header. Checkpoints
    // fall on block ends: with an interval of 16000 and blocks of 480, the first comes at 16320
    // samples, and counting restarts at 0.
    if (since_checkpoint_ >= checkpoint_interval_) {
      if (auto s = wav_.rewrite_sizes(); !s) return audio_error("Failed to checkpoint active WAV", s.error());
      if (auto ec = full_sync(sync_fd_.get())) return io_error("Failed to persist active WAV checkpoint", ec);
      since_checkpoint_ = 0;
    }
    return std::optional<Outcome>();
  }

  Status finalize_file() {
    wav_.mark_finalized();
    if (auto s = wav_.rewrite_sizes(); !s) return audio_error("Failed to finalize WAV", s.error());
    // sync_fd_ is a second descriptor for the same file, so the sync below still works after wav_
    // has closed its own.
    wav_.close();
    if (auto ec = full_sync(sync_fd_.get())) return io_error("Failed to persist finalized WAV", ec);
    return ok();
  }

  Result<Outcome> on_finalize() {
    // Blocks refused after the last accepted one have no later block to carry their silence, so
    // the debt is paid here. If the room cuts it short, the outcome reports the size limit
    // although the file is finalized.
    const std::uint64_t owed = shared_->pending_silence_samples.exchange(0, std::memory_order_acq_rel);
    const std::uint64_t silence = std::min(owed, room_samples());
    if (auto ec = wav_.write_silence(silence)) return audio_error("Failed to write WAV samples", ec);
    count(silence);
    if (auto s = finalize_file(); !s) return std::move(s).error();
    return Outcome{samples_written_, true, silence < owed};
  }

  Result<Outcome> on_cancel() {
    // Closes the file before removing its name. A file that is already gone counts as discarded.
    end_handles();
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      return io_error("Failed to discard cancelled recording", last_os_error());
    }
    return Outcome{samples_written_, false, false};
  }

  // The senders went away without a last command. The file is brought up to date and kept, but it
  // is not marked finalized.
  Result<Outcome> on_abandoned() {
    if (auto s = wav_.rewrite_sizes(); !s) return audio_error("Failed to checkpoint abandoned WAV", s.error());
    if (auto ec = full_sync(sync_fd_.get())) return io_error("Failed to persist abandoned WAV checkpoint", ec);
    return Outcome{samples_written_, false, false};
  }

  // Whatever is still queued goes with the receiver; the file is closed.
  void end_handles() {
    // After a cancel, run() comes through here a second time, so each step must bear repeating.
    rx_.reset();
    wav_.close();
    sync_fd_.reset();
  }

  Receiver<DurableWriterCommand> rx_;
  WavFileWriter wav_;
  UniqueFd sync_fd_;
  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
  const std::uint64_t checkpoint_interval_;
  const std::uint32_t max_data_bytes_;
  DurableWriterHooks hooks_;
  std::shared_ptr<DurableWriterGate> gate_;
  std::uint64_t samples_written_ = 0;
  std::uint64_t since_checkpoint_ = 0;
};

// Only warns, since the caller is about to return the error that made the start fail.
void remove_after_failed_start(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    log::warn(kEngineLogTarget, "Failed to remove WAV after durable writer startup failure recording_path={} error={}",
              path.string(), os_error_text(last_os_error()));
  }
}

}  // namespace

DurableWriterInput::DurableWriterInput(Sender<DurableWriterCommand> tx, std::shared_ptr<detail::DurableWriterShared> shared)
    : tx_(std::move(tx)), shared_(std::move(shared)) {}

DurableWriterInput::~DurableWriterInput() = default;

void DurableWriterInput::enqueue(std::vector<std::int16_t> block) {
  // An input without shared state, as after a move, ignores the block.
  if (!shared_) return;
  const std::uint64_t length = block.size();
  // The exchange takes the whole debt, so it rides on one command only. Two refused blocks of 160
  // samples leave 160 and then 320 owed, and the next accepted block carries 320 as
  // silence_before.
  const std::uint64_t owed = shared_->pending_silence_samples.exchange(0, std::memory_order_acq_rel);
  DurableWriterCommand command{DurableWriterCommand::Kind::Samples, std::move(block), owed};
  switch (tx_.try_send(command)) {
    case SendResult::Sent: return;
    case SendResult::Full:
      // The overrun grows by this block alone, while the debt also takes back what the refused
      // command was carrying.
      shared_->overrun_samples.fetch_add(length, std::memory_order_relaxed);
      shared_->pending_silence_samples.fetch_add(saturating_add(owed, length), std::memory_order_acq_rel);
      return;
    case SendResult::Closed:
      // The thread has ended and writes nothing more, so no debt is kept.
      shared_->overrun_samples.fetch_add(length, std::memory_order_relaxed);
      return;
  }
}

// Stays false when the recording ended at its size limit; an error or an exception in the thread
// sets the flag.
bool DurableWriterInput::writer_failed() const { return shared_ && shared_->failed.load(std::memory_order_acquire); }

ActiveDurableWriter::ActiveDurableWriter(Sender<DurableWriterCommand> tx, std::filesystem::path path,
                                         std::shared_ptr<detail::DurableWriterShared> shared, std::thread thread)
    : tx_(std::move(tx)), path_(std::move(path)), shared_(std::move(shared)), thread_(std::move(thread)) {}

ActiveDurableWriter::ActiveDurableWriter(ActiveDurableWriter&&) noexcept = default;

ActiveDurableWriter& ActiveDurableWriter::operator=(ActiveDurableWriter&& other) noexcept {
  // Assigning to a joinable std::thread terminates the process, so the old thread is detached
  // first. Dropping its sender lets it end through on_abandoned() once the matching input is gone
  // too.
  if (this != &other) {
    tx_.reset();
    if (thread_.joinable()) thread_.detach();
    tx_ = std::move(other.tx_);
    path_ = std::move(other.path_);
    shared_ = std::move(other.shared_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

ActiveDurableWriter::~ActiveDurableWriter() {
  tx_.reset();
  // The capture callback may still hold the input; the thread ends when that goes too.
  if (thread_.joinable()) thread_.detach();
}

// May be asked while the thread still runs. An exception in the thread leaves nothing here and
// shows up only in finish().
std::optional<error::Error> ActiveDurableWriter::failure() const {
  if (!shared_) return std::nullopt;
  std::lock_guard lock(shared_->mu);
  return shared_->failure;
}

std::uint64_t ActiveDurableWriter::overrun_samples() const {
  return shared_ ? shared_->overrun_samples.load(std::memory_order_relaxed) : 0;
}

// Uses up the sender and the thread, hence the call on an rvalue. The caller is blocked until the
// thread has worked through the queue and ended.
Result<DurableWriterReport> ActiveDurableWriter::finish(DurableWriterEnd end) && {
  DurableWriterCommand command{end == DurableWriterEnd::Finalize ? DurableWriterCommand::Kind::Finalize
                                                                  : DurableWriterCommand::Kind::Cancel};
  // False means that the thread had already closed the channel. What that means is decided after
  // the join, because reaching the size limit is a regular early end.
  const bool delivered = tx_.send(command);
  tx_.reset();
  if (!thread_.joinable()) return error::Error::audio("Durable audio writer has no worker thread");
  thread_.join();

  std::optional<detail::DurableWriterShared::Outcome> outcome;
  {
    std::lock_guard lock(shared_->mu);
    // The recorded cause is returned ahead of the check on `delivered`, which could only say that
    // the writer had stopped.
    if (shared_->panicked) return error::Error::audio("Durable audio writer panicked");
    if (shared_->failure) return *shared_->failure;
    outcome = shared_->outcome;
  }
  if (!outcome) return error::Error::audio("Durable audio writer panicked");
  DurableWriterReport report{outcome->samples_written, shared_->overrun_samples.load(std::memory_order_relaxed),
                             outcome->finalized, outcome->size_limit_reached};
  if (!delivered) {
    // After an end at the size limit, Finalize has nothing left to do. For an undelivered Cancel
    // the file is still there, finalized by the thread, so it is removed here.
    if (!outcome->size_limit_reached) return error::Error::audio("Durable audio writer stopped before finalization");
    if (end == DurableWriterEnd::Cancel) {
      if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return io_error("Failed to discard cancelled recording", last_os_error());
      }
      report.finalized = false;
    }
  }
  return report;
}

Result<StartedDurableWriter> start_durable_writer(PreparedRecording prepared, WavFormat format,
                                                  DurableWriterOptions options) {
  return start_gated_durable_writer(std::move(prepared), format, std::move(options), nullptr);
}

// Opens the file and writes and syncs the first header on the calling thread, so that such
// failures are returned as start errors. The writer thread starts only when a valid header is on
// disk.
Result<StartedDurableWriter> start_gated_durable_writer(PreparedRecording prepared, WavFormat format,
                                                        DurableWriterOptions options,
                                                        std::shared_ptr<DurableWriterGate> gate) {
  const std::filesystem::path path = prepared.path();
  UniqueFd file = prepared.take_file();
  if (!file) return error::Error::audio("Recording reservation was already consumed");
  { PreparedRecording spent = std::move(prepared); }

  // The file has been taken out of the reservation, so each error returned below has to remove it
  // through this helper.
  auto fail = [&](error::Error e) -> Result<StartedDurableWriter> {
    remove_after_failed_start(path);
    return e;
  };

  // Duplicated before WavFileWriter takes over the original, so that the loop can sync
  // independently of it. Close-on-exec keeps the copy out of programs started later.
  UniqueFd sync_fd(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
  if (!sync_fd) return fail(io_error("Failed to clone WAV handle", last_os_error()));

  auto wav = WavFileWriter::open(std::move(file), format);
  if (!wav) return fail(audio_error("Failed to initialize WAV stream", wav.error()));
  if (auto s = wav->rewrite_sizes(); !s) {
    wav->close();
    return fail(audio_error("Failed to checkpoint WAV header", s.error()));
  }
  if (auto ec = full_sync(sync_fd.get())) {
    wav->close();
    return fail(io_error("Failed to persist WAV header", ec));
  }

  auto [tx, rx] = make_bounded_channel<DurableWriterCommand>(kDurableWriterChannelCapacity);
  auto shared = std::make_shared<detail::DurableWriterShared>();
  // One second of audio, for example 32000 samples for stereo at 16000 Hz. The minimum of 1 keeps
  // an empty block from causing a checkpoint when the product is 0.
  const std::uint64_t checkpoint_interval =
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(format.channels) * format.sample_rate_hz);
  const std::uint32_t limit = max_wav_data_bytes(format.channels);
  // A limit of 0 means the format's own maximum. Another limit is rounded down to whole frames:
  // with a block align of 4, 1003 bytes become 1000.
  const std::uint32_t max_data_bytes =
      options.max_data_bytes == 0
          ? limit
          : std::min(limit, options.max_data_bytes - options.max_data_bytes % wav_block_align(format.channels));

  std::thread thread;
  try {
    // The thread's lambda shares ownership, so the loop outlives this function. If the thread
    // cannot start, unwinding destroys the loop and closes its descriptors before fail() removes
    // the file.
    auto loop = std::make_shared<WavWriterLoop>(std::move(rx), std::move(*wav), std::move(sync_fd), path, shared,
                                                checkpoint_interval, max_data_bytes, std::move(options.hooks),
                                                std::move(gate));
    thread = std::thread([loop] { loop->run(); });
  } catch (const std::system_error& e) {
    return fail(io_error("Failed to start WAV writer thread", e.code()));
  }

  // With two senders the channel stays open until both the input and the writer have let go;
  // loop() then treats the recording as abandoned.
  Sender<DurableWriterCommand> input_tx = tx;
  return StartedDurableWriter{StartedDurableWriterAccess::input(std::move(input_tx), shared),
                              StartedDurableWriterAccess::writer(std::move(tx), path, shared, std::move(thread))};
}

}  // namespace orlix::audio
