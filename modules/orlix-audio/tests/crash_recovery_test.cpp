// Crash safety with real processes: a recording process killed with SIGKILL mid-capture, and two start-up
// recoveries racing over one folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/recovery/inflight_promotion.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "recovery_fixture.h"

namespace orlix::audio {
namespace {

using testing::RecordingsFolder;
using testing::TempDir;
using testing::TestDatabase;

namespace fs = std::filesystem;

// The probe executable run with `args`, its standard input and output on pipes. Killed if still running when
// the test ends.
class Probe {
 public:
  // The pipes carry O_CLOEXEC so the exec closes the child's spare ends. The copies made by dup2
  // don't inherit that flag, so the probe keeps just its standard input and output.
  explicit Probe(std::vector<std::string> args) {
    int in[2];
    int out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      // The program path goes in before any pointer is taken, because inserting can move the
      // strings. execv needs the closing null pointer.
      std::vector<char*> argv;
      args.insert(args.begin(), ORLIX_WAV_CRASH_PROBE_PATH);
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Probe() {
    // wait() sets pid_ to -1 once the child is reaped, so a number the system may have given to
    // another process is not signalled here.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(stdin_);
    ::close(stdout_);
  }

  void send_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    EXPECT_EQ(::write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line the probe prints; empty when it ends first or prints nothing for 20 seconds.
  std::string read_line() {
    // Reads one byte at a time so that nothing after the newline is swallowed and the next call
    // starts on the next line. The 100 ms poll keeps a silent probe from blocking past the
    // deadline.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  void kill_now() { ::kill(pid_, SIGKILL); }

  // The exit status (as waitpid reports it).
  int wait() {
    // A second call finds pid_ at -1 and returns 0 without waiting.
    int status = 0;
    if (pid_ > 0) {
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

// Joins each byte pair low byte first, so 0x34 0x12 becomes 0x1234. The `i + 1` bound leaves out
// an odd last byte.
std::vector<std::int16_t> samples_of(const fs::path& wav, const WavInfo& info) {
  const auto bytes = testing::read_bytes(wav);
  std::vector<std::int16_t> out;
  for (std::size_t i = info.data_offset; i + 1 < info.data_offset + info.data_bytes; i += 2) {
    out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

TEST(CrashRecoveryTest, ARecordingKilledMidCaptureComesBackWithEverythingUpToItsLastCheckpoint) {
  TempDir tmp;
  const fs::path recordings = tmp / "audio";
  const fs::path recovery = recordings / ".recovery";
  Probe probe({"record", recordings.string(), "auth:issuer:subject"});
  const std::string line = probe.read_line();
  // rfind with position 0 matches only a prefix. The prefix is 11 characters long, which is why
  // the number is parsed from offset 11.
  ASSERT_EQ(line.rfind("checkpoint ", 0), 0u) << "probe said: " << line;
  const std::uint64_t checkpointed = std::stoull(line.substr(11));
  // 32000 frames are two seconds at 16000 Hz, so the kill comes after a good stretch of audio is
  // checkpointed.
  ASSERT_GE(checkpointed, 32000u);

  // While the capture runs, another process's promotion must leave it alone.
  const auto running = testing::names_in(recovery);
  ASSERT_EQ(running.size(), 1u);
  ASSERT_TRUE(running[0].ends_with(".recovery.inflight.json"));
  ASSERT_TRUE(promote_inflight_recoveries(recordings, recovery).has_value());
  EXPECT_EQ(testing::names_in(recovery), running);

  probe.kill_now();
  const int status = probe.wait();
  // Proves the probe died from the signal and had not already exited by itself, which would make
  // this an ordinary stop.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  TestDatabase db(tmp.path());
  auto recovered = recover_shutdown_captures(recordings, db.conn());
  ASSERT_TRUE(recovered.has_value()) << recovered.error().to_string();
  EXPECT_EQ(*recovered, 1u);
  EXPECT_TRUE(testing::names_in(recovery).empty());

  const auto rows = db.rows(
      "SELECT notes.note_type, notes.owner_key, transcriptions.provider, recordings.file_path, "
      "recordings.duration_ms FROM notes JOIN note_recordings ON note_recordings.note_id = notes.id "
      "JOIN recordings ON recordings.id = note_recordings.recording_id "
      "JOIN transcriptions ON transcriptions.id = note_recordings.transcription_id");
  ASSERT_EQ(rows.size(), 1u);
  // The sidecar and the WAV share a stem, so swapping the suffix of the name seen during capture
  // gives the file to look for.
  const std::string wav_name = running[0].substr(0, running[0].size() - kInFlightSuffix.size()) + ".wav";
  const fs::path wav = recordings / wav_name;
  // The duration is the last column. It is cut off here and checked below, once the frame count is
  // known.
  EXPECT_EQ(rows[0].substr(0, rows[0].rfind('|')), "voice|auth:issuer:subject|pending|" + wav.string());

  auto info = read_wav_info(wav);
  ASSERT_TRUE(info.has_value()) << info.error().to_string();
  EXPECT_TRUE(info->integer_pcm);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->sample_rate_hz, 16000u);
  EXPECT_EQ(info->data_offset + info->data_bytes, fs::file_size(wav)) << "the header covers the whole file";
  // At least, not exactly: samples written after the last checkpoint may also have reached the
  // file, and recovery keeps them.
  ASSERT_GE(info->frames, checkpointed) << "nothing before the last checkpoint is lost";
  // Integer division drops part milliseconds: 32000 frames give 2000, and so do 32007.
  EXPECT_EQ(rows[0].substr(rows[0].rfind('|') + 1), std::to_string(info->frames * 1000 / 16000));
  const auto samples = samples_of(wav, *info);
  // The pattern is regenerated from position 0, so a gap, a repeat or a swapped block would show
  // as a mismatch.
  EXPECT_EQ(samples, testing::pattern_block(0, samples.size())) << "the audio is intact, in order";
}

TEST(CrashRecoveryTest, TwoRecoveriesRacingOverOneFolderClaimEachRecordingOnce) {
  RecordingsFolder folder;
  constexpr int kRecordings = 12;
  for (int n = 1; n <= kRecordings; ++n) folder.finished_recording(n, 250);
  TestDatabase db(folder.root());

  // Both processes are started before either is told to go, so that the start-up time of one
  // doesn't give the other a clear run.
  Probe first({"recover", folder.recordings().string(), db.path().string()});
  Probe second({"recover", folder.recordings().string(), db.path().string()});
  first.send_line("go");
  second.send_line("go");
  const std::string a = first.read_line();
  const std::string b = second.read_line();
  EXPECT_EQ(first.wait(), 0) << a;
  EXPECT_EQ(second.wait(), 0) << b;
  ASSERT_EQ(a.rfind("recovered ", 0), 0u) << a;
  ASSERT_EQ(b.rfind("recovered ", 0), 0u) << b;
  // The split between the two is left open, 7 and 5 or 12 and 0; only the sum is fixed. The number
  // starts after the 10 characters of the prefix.
  EXPECT_EQ(std::stoi(a.substr(10)) + std::stoi(b.substr(10)), kRecordings);

  // A recording claimed twice would make the row count exceed the distinct paths, for example
  // 13|12 in place of 12|12.
  EXPECT_EQ(db.rows("SELECT COUNT(*), COUNT(DISTINCT file_path) FROM recordings"),
            std::vector<std::string>{fmt::format("{}|{}", kRecordings, kRecordings)});
  EXPECT_EQ(db.rows("SELECT COUNT(*) FROM notes"), std::vector<std::string>{std::to_string(kRecordings)});
  EXPECT_TRUE(folder.recovery_names().empty());
}

}  // namespace
}  // namespace orlix::audio
