/*
 * Drives the background WAV writer against real files in temporary folders. start_durable_writer
 * turns a file reservation into two ends: an input that takes blocks of samples, and a writer that
 * is ended by finish with Finalize or Cancel. Blocks pass through a bounded channel to a thread
 * that writes them and updates the header as it goes, so the tests poll the file or wait on a
 * hook's promise before checking it. GatedWriter holds that thread back to fill the channel,
 * FileSizeLimit makes its writes fail, and the last tests go through DurableWriterSlot, which
 * holds one writer at a time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <future>

#include "audio_test_support.h"
#include "engine/durable_writer_gate.h"
#include "orlix/audio/engine/durable_writer.h"
#include "orlix/audio/engine/durable_writer_slot.h"

namespace orlix::audio {
namespace {

using testing::pattern_block;
using testing::read_bytes;
using testing::TempDir;
using testing::u32_at;

namespace fs = std::filesystem;

// Reserves a new recording file in the temporary folder. The reservation is moved out, since
// starting a writer consumes it.
PreparedRecording reserve(const TempDir& tmp) {
  auto prepared = prepare_recording(tmp.path());
  EXPECT_TRUE(prepared.has_value());
  return std::move(*prepared);
}

// Returns 0 when the size can't be read, so a polling caller simply tries again.
std::uint64_t size_on_disk(const fs::path& p) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  return ec ? 0 : size;
}

// The samples of a finished file, after its header.
std::vector<std::int16_t> samples_of(const fs::path& p, std::size_t header_bytes = 44) {
  // The header is 44 bytes for one or two channels and 68 for more, so multi-channel callers must
  // pass 68 or header bytes would be read as samples.
  const auto bytes = read_bytes(p);
  std::vector<std::int16_t> out;
  for (std::size_t i = header_bytes; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

// The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 for the short header and 68
// - 8 = 60 for the long one.
TEST(DurableWriterTest, StartWritesAndSyncsAHeaderWithNoData) {
  struct Case {
    std::uint16_t channels;
    std::size_t header;
    std::uint32_t riff;
  };
  for (const Case c : {Case{1, 44, 36}, Case{2, 44, 36}, Case{4, 68, 60}}) {
    SCOPED_TRACE(c.channels);
    TempDir tmp;
    auto started = start_durable_writer(reserve(tmp), {c.channels, 16000});
    ASSERT_TRUE(started.has_value()) << started.error().to_string();
    const fs::path path = started->writer.path();
    const auto bytes = read_bytes(path);
    EXPECT_EQ(bytes, encode_wav_header({c.channels, 16000}, 0));
    EXPECT_EQ(u32_at(bytes, 4), c.riff);
    EXPECT_EQ(testing::mode_of(path), 0600u);
  }
}

// Checks the header twice: while the writer still runs, when it lags behind the data, and after
// finish, when it covers all of it.
TEST(DurableWriterTest, CheckpointsTheHeaderEverySecondOfAudioAndFinalizesIt) {
  struct Case {
    std::uint16_t channels;
    std::size_t header;
  };
  for (const Case c : {Case{1, 44}, Case{3, 68}}) {
    SCOPED_TRACE(c.channels);
    TempDir tmp;
    // 1 kHz: one second is 1000 frames; blocks of half a second.
    auto started = start_durable_writer(reserve(tmp), {c.channels, 1000});
    ASSERT_TRUE(started.has_value());
    const fs::path path = started->writer.path();
    // Counts samples, not frames: 1000 for mono and 3000 for three channels.
    const std::uint64_t second = 1000u * c.channels;
    // Block b starts at sample b * second / 2, so the five blocks form one unbroken pattern. Each
    // holds second / 2 samples of two bytes, which is `second` bytes.
    for (std::uint64_t b = 0; b < 5; ++b) started->input.enqueue(pattern_block(b * second / 2, second / 2));
    // Once the fifth block is on disk, the checkpoint after the fourth has been written before it.
    ASSERT_TRUE(testing::eventually([&] { return size_on_disk(path) == c.header + 5 * second; }));
    const auto bytes = read_bytes(path);
    // The header still describes two seconds although 2.5 are on disk. For mono the data size is 2
    // * 1000 * 2 = 4000 and the RIFF size 4000 + 44 - 8 = 4036. The data size is the last field of
    // the header, hence the offset of header - 4.
    EXPECT_EQ(u32_at(bytes, c.header - 4), 2 * second * 2);
    EXPECT_EQ(u32_at(bytes, 4), 2 * second * 2 + c.header - 8);

    auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
    ASSERT_TRUE(report.has_value()) << report.error().to_string();
    EXPECT_EQ(report->samples_written, 5 * second / 2);
    EXPECT_EQ(report->overrun_samples, 0u);
    EXPECT_TRUE(report->finalized);
    const auto final_bytes = read_bytes(path);
    EXPECT_EQ(final_bytes.size(), c.header + 5 * second);
    EXPECT_EQ(std::vector<std::uint8_t>(final_bytes.begin(), final_bytes.begin() + c.header),
              encode_wav_header({c.channels, 1000}, static_cast<std::uint32_t>(5 * second)));
    EXPECT_EQ(samples_of(path, c.header), pattern_block(0, 5 * second / 2));
  }
}

// Finalizing with nothing enqueued is a success: the file stays, with a data size of 0.
TEST(DurableWriterTest, ARecordingWithoutSamplesFinalizesToABareHeader) {
  struct Case {
    std::uint16_t channels;
    std::uint64_t size;
    std::uint32_t riff;
  };
  for (const Case c : {Case{1, 44, 36}, Case{3, 68, 60}}) {
    SCOPED_TRACE(c.channels);
    TempDir tmp;
    auto started = start_durable_writer(reserve(tmp), {c.channels, 48000});
    ASSERT_TRUE(started.has_value());
    const fs::path path = started->writer.path();
    auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->samples_written, 0u);
    EXPECT_TRUE(report->finalized);
    const auto bytes = read_bytes(path);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(u32_at(bytes, 4), c.riff);
    EXPECT_EQ(u32_at(bytes, c.size - 4), 0u);
  }
}

// 30 samples are 10 frames of three channels and take 60 bytes. The RIFF size is 68 + 60 - 8 =
// 120, and the data size sits at offset 64.
TEST(DurableWriterTest, FinalizesMultiChannelAudioInTheExtensibleForm) {
  TempDir tmp;
  auto started = start_durable_writer(reserve(tmp), {3, 8000});
  ASSERT_TRUE(started.has_value());
  const fs::path path = started->writer.path();
  started->input.enqueue(pattern_block(0, 30));
  auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->samples_written, 30u);
  const auto bytes = read_bytes(path);
  EXPECT_EQ(bytes.size(), 68u + 60);
  EXPECT_EQ(u32_at(bytes, 4), 60u + 60);
  EXPECT_EQ(u32_at(bytes, 64), 60u);
  EXPECT_EQ(samples_of(path, 68), pattern_block(0, 30));
}

// At a rate of 0 a second of audio is 0 frames, so every block is due a checkpoint. The header
// reaches 5 samples * 2 = 10 bytes without a call to finish.
TEST(DurableWriterTest, AZeroIntervalCheckpointsEveryBlock) {
  TempDir tmp;
  auto started = start_durable_writer(reserve(tmp), {1, 0});
  ASSERT_TRUE(started.has_value());
  const fs::path path = started->writer.path();
  started->input.enqueue(pattern_block(0, 3));
  started->input.enqueue(pattern_block(3, 2));
  ASSERT_TRUE(testing::eventually([&] { return u32_at(read_bytes(path), 40) == 10u; }));
}

// A writer whose thread waits until the test opens the gate, so the channel can be filled.
struct GatedWriter {
  // Shared with the writer, so a test can keep its own copy and open the gate after this struct is
  // gone.
  std::shared_ptr<DurableWriterGate> gate = std::make_shared<DurableWriterGate>();
  std::optional<StartedDurableWriter> started;
  fs::path path;

  explicit GatedWriter(const TempDir& tmp, DurableWriterOptions options = {}) {
    auto s = start_gated_durable_writer(reserve(tmp), {1, 16000}, std::move(options), gate);
    EXPECT_TRUE(s.has_value());
    started.emplace(std::move(*s));
    path = started->writer.path();
  }
  DurableWriterInput& input() { return started->input; }
  // Fills all 512 slots with blocks of `n` samples; returns the samples handed over.
  std::uint64_t fill(std::size_t n) {
    // Works only while the gate is shut: the thread takes nothing, so exactly the channel's
    // capacity is accepted and the next block is dropped.
    for (std::uint64_t b = 0; b < kDurableWriterChannelCapacity; ++b) input().enqueue(pattern_block(b * n, n));
    return kDurableWriterChannelCapacity * n;
  }
};

// 512 blocks of 10 make 5120 accepted samples. The dropped blocks hold ones, which are not zero,
// so they could not pass for silence if they reached the file.
TEST(DurableWriterTest, DroppedBlocksAreCountedAndWrittenAsSilenceBeforeTheNextAcceptedBlock) {
  TempDir tmp;
  GatedWriter w(tmp);
  const std::uint64_t accepted = w.fill(10);
  w.input().enqueue(std::vector<std::int16_t>(7, 1));  // channel full: dropped
  w.input().enqueue(std::vector<std::int16_t>(5, 1));  // dropped too
  EXPECT_EQ(w.started->writer.overrun_samples(), 12u);
  w.gate->open();
  // The channel must be drained first, or the next block could be dropped as well. The exact size
  // also shows that the 12 owed samples are not written yet.
  ASSERT_TRUE(testing::eventually([&] { return size_on_disk(w.path) == 44 + accepted * 2; }));
  w.input().enqueue(pattern_block(accepted, 10));

  auto report = std::move(w.started->writer).finish(DurableWriterEnd::Finalize);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->overrun_samples, 12u);
  // 5120 accepted + 12 of silence + 10 from the last block = 5142. Silence takes the place of lost
  // audio so that later samples keep their position in time.
  EXPECT_EQ(report->samples_written, accepted + 12 + 10);
  std::vector<std::int16_t> expected = pattern_block(0, accepted);
  expected.insert(expected.end(), 12, 0);
  const auto last = pattern_block(accepted, 10);
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(samples_of(w.path), expected);
}

// No block follows the dropped one, so finish itself has to pay the 8 owed samples and the file
// ends at 5128.
TEST(DurableWriterTest, SilenceOwedAtStopIsWrittenByFinalize) {
  TempDir tmp;
  GatedWriter w(tmp);
  const std::uint64_t accepted = w.fill(10);
  w.input().enqueue(std::vector<std::int16_t>(8, 1));
  w.gate->open();
  auto report = std::move(w.started->writer).finish(DurableWriterEnd::Finalize);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->overrun_samples, 8u);
  EXPECT_EQ(report->samples_written, accepted + 8);
  const auto samples = samples_of(w.path);
  ASSERT_EQ(samples.size(), accepted + 8);
  EXPECT_EQ(std::vector<std::int16_t>(samples.end() - 8, samples.end()), std::vector<std::int16_t>(8, 0));
}

TEST(DurableWriterTest, AnAbandonedRecordingIsCheckpointedWithoutItsOwedSilence) {
  TempDir tmp;
  fs::path path;
  std::uint64_t accepted = 0;
  // Keeps the gate alive beyond the scope below, where the writer is dropped while its thread is
  // still held.
  std::shared_ptr<DurableWriterGate> gate;
  {
    GatedWriter w(tmp);
    accepted = w.fill(10);
    w.input().enqueue(std::vector<std::int16_t>(8, 1));
    path = w.path;
    gate = w.gate;
  }  // both ends dropped without finish
  gate->open();
  // With both ends gone there is nothing to join, so the test polls the header until it covers the
  // 5120 queued samples, 10240 bytes.
  ASSERT_TRUE(testing::eventually([&] { return u32_at(read_bytes(path), 40) == accepted * 2; }));
  // 16 bytes more would mean that the 8 owed samples had been written, which only Finalize does.
  EXPECT_EQ(size_on_disk(path), 44 + accepted * 2);
  EXPECT_EQ(samples_of(path), pattern_block(0, accepted));
}

// Discarding is a normal end: finish returns a report, not an error, with finalized false.
TEST(DurableWriterTest, CancelRemovesTheFile) {
  TempDir tmp;
  auto started = start_durable_writer(reserve(tmp), {1, 16000});
  ASSERT_TRUE(started.has_value());
  const fs::path path = started->writer.path();
  started->input.enqueue(pattern_block(0, 1600));
  auto report = std::move(started->writer).finish(DurableWriterEnd::Cancel);
  ASSERT_TRUE(report.has_value()) << report.error().to_string();
  EXPECT_FALSE(report->finalized);
  EXPECT_FALSE(fs::exists(path));
}

// Cancel wants the file gone, so finding it gone already counts as success.
TEST(DurableWriterTest, CancelSucceedsWhenTheFileIsAlreadyGone) {
  TempDir tmp;
  auto started = start_durable_writer(reserve(tmp), {1, 16000});
  ASSERT_TRUE(started.has_value());
  fs::remove(started->writer.path());
  auto report = std::move(started->writer).finish(DurableWriterEnd::Cancel);
  EXPECT_TRUE(report.has_value());
}

TEST(DurableWriterTest, AConsumedReservationIsRefusedWithoutTouchingTheFile) {
  TempDir tmp;
  PreparedRecording prepared = reserve(tmp);
  const fs::path path = prepared.path();
  // Taking the descriptor out leaves the reservation empty, which is the state start must refuse.
  UniqueFd taken = prepared.take_file();
  auto started = start_durable_writer(std::move(prepared), {1, 16000});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().to_string(), "Audio error: Recording reservation was already consumed");
  // The file now belongs to whoever took the descriptor, so the refusal must not delete it.
  EXPECT_TRUE(fs::exists(path));
}

// Makes writes past `bytes` fail with EFBIG for the rest of the test, and restores the limit afterwards.
class FileSizeLimit {
 public:
  // The limit and the signal setting apply to the whole process, so keep the scope of this object
  // as short as possible.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process. With it ignored, the write returns an error
    // that the writer can report.
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    // Starts from the saved limits so the hard limit stays as it was. Lowering that too could not
    // be undone without privileges.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

TEST(DurableWriterTest, AWriterFailureIsReportedAtOnceAndAgainAtStop) {
  TempDir tmp;
  std::promise<std::string> reported;
  DurableWriterOptions options;
  // A promise can be set only once, so a second call of the hook would throw.
  options.hooks.on_failure = [&](const error::Error& e) { reported.set_value(e.to_string()); };
  auto started = start_durable_writer(reserve(tmp), {1, 16000}, std::move(options));
  ASSERT_TRUE(started.has_value());
  const std::string expected = "Audio error: Failed to write WAV samples: File too large (os error 27)";
  {
    // Leaves room for the header and 50 samples, while the block needs 400 bytes.
    FileSizeLimit limit(44 + 100);
    started->input.enqueue(pattern_block(0, 200));
    // Waiting inside the scope keeps the limit in force until the write has failed.
    EXPECT_EQ(reported.get_future().get(), expected);
  }
  EXPECT_TRUE(started->input.writer_failed());
  ASSERT_TRUE(started->writer.failure().has_value());
  EXPECT_EQ(started->writer.failure()->to_string(), expected);

  // After a failure the input still accepts calls, but the samples go to the overrun count and not
  // to the file.
  started->input.enqueue(pattern_block(0, 30));
  EXPECT_EQ(started->writer.overrun_samples(), 30u) << "later blocks are counted";
  auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
  ASSERT_FALSE(report.has_value());
  // finish returns the first error again, so a caller without the hook learns of it too.
  EXPECT_EQ(report.error().to_string(), expected);
}

TEST(DurableWriterTest, ARecordingAtTheWavSizeLimitIsFinalizedCleanly) {
  TempDir tmp;
  std::promise<void> limit_reached;
  DurableWriterOptions options;
  // 101 bytes round down to 100. The first block fills 60 of them and the second is cut after 20
  // of its 30 samples.
  options.max_data_bytes = 101;  // rounded down to whole frames: 50 samples
  options.hooks.on_size_limit = [&] { limit_reached.set_value(); };
  auto started = start_durable_writer(reserve(tmp), {1, 16000}, std::move(options));
  ASSERT_TRUE(started.has_value());
  const fs::path path = started->writer.path();
  started->input.enqueue(pattern_block(0, 30));
  started->input.enqueue(pattern_block(30, 30));
  limit_reached.get_future().get();
  // Sent after the limit is known to be reached. It must neither lengthen the file nor turn the
  // clean stop into a failure.
  started->input.enqueue(pattern_block(60, 30));
  EXPECT_FALSE(started->input.writer_failed());

  auto report = std::move(started->writer).finish(DurableWriterEnd::Finalize);
  ASSERT_TRUE(report.has_value()) << report.error().to_string();
  EXPECT_TRUE(report->finalized);
  EXPECT_TRUE(report->size_limit_reached);
  EXPECT_EQ(report->samples_written, 50u);
  const auto bytes = read_bytes(path);
  EXPECT_EQ(bytes.size(), 44u + 100);
  EXPECT_EQ(u32_at(bytes, 40), 100u);
  EXPECT_EQ(u32_at(bytes, 4), 136u);
  EXPECT_EQ(samples_of(path), pattern_block(0, 50));
}

// 20 bytes are room for 10 samples. Reaching the limit stops the writing but leaves the choice
// between keeping and discarding to finish.
TEST(DurableWriterTest, CancellingAfterTheSizeLimitStillDiscardsTheFile) {
  TempDir tmp;
  std::promise<void> limit_reached;
  DurableWriterOptions options;
  options.max_data_bytes = 20;
  options.hooks.on_size_limit = [&] { limit_reached.set_value(); };
  auto started = start_durable_writer(reserve(tmp), {1, 16000}, std::move(options));
  ASSERT_TRUE(started.has_value());
  const fs::path path = started->writer.path();
  started->input.enqueue(pattern_block(0, 30));
  limit_reached.get_future().get();
  auto report = std::move(started->writer).finish(DurableWriterEnd::Cancel);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->finalized);
  EXPECT_FALSE(fs::exists(path));
}

TEST(DurableWriterSlotTest, HoldsOneWriterAtATime) {
  TempDir tmp;
  DurableWriterSlot slot;
  auto first = slot.begin(reserve(tmp), {1, 16000});
  ASSERT_TRUE(first.has_value());
  PreparedRecording second_reservation = reserve(tmp);
  const fs::path second_path = second_reservation.path();
  auto second = slot.begin(std::move(second_reservation), {1, 16000});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(), "Audio error: A durable recording writer is already active");
  // A refused reservation that still owns its file takes the file with it, so no empty recording
  // stays behind.
  EXPECT_FALSE(fs::exists(second_path));

  first->enqueue(pattern_block(0, 100));
  // take hands over the writer and frees the slot without stopping it; the caller then has to
  // finish it.
  auto writer = slot.take();
  ASSERT_TRUE(writer.has_value());
  EXPECT_FALSE(slot.is_active());
  auto report = std::move(*writer).finish(DurableWriterEnd::Finalize);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->samples_written, 100u) << "the first writer kept running";

  // Taking from an empty slot is an error, whereas cancelling an empty slot succeeds.
  auto empty = slot.take();
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().to_string(), "Audio error: No durable recording writer is active");
}

// Unlike take, cancel ends the writer itself, so the file is already gone when it returns.
TEST(DurableWriterSlotTest, CancelDiscardsTheRegisteredWriterAndIsANoOpWhenEmpty) {
  TempDir tmp;
  DurableWriterSlot slot;
  EXPECT_TRUE(slot.cancel().has_value());
  PreparedRecording reservation = reserve(tmp);
  const fs::path path = reservation.path();
  auto input = slot.begin(std::move(reservation), {1, 16000});
  ASSERT_TRUE(input.has_value());
  input->enqueue(pattern_block(0, 100));
  EXPECT_TRUE(slot.cancel().has_value());
  EXPECT_FALSE(slot.is_active());
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace orlix::audio
