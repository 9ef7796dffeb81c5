// A private, headless sound server for tests that record real audio: `pulseaudio -n` with no hardware, a null
// output ("speakers", the default sink, whose monitor "speakers.monitor" carries everything played) and a FIFO
// microphone ("mic", the default source) whose samples the test writes. The server lives in its own temporary
// folder and socket; while it runs PULSE_SERVER points this process (and the players it starts) at it.
//   if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
//   auto server = PrivatePulseServer::start();          // ASSERT_TRUE(server) << server.error().to_string();
//   (*server)->feed_microphone(samples);                 // paced at real time on the server's feeder thread
//   (*server)->play_into_sink(pcm, 44100, 2);            // blocks until `pacat` has played it
// One server per process at a time (the environment is process-wide). Children are started with fixed argument
// lists, never through a shell. Writing into the FIFO ignores SIGPIPE for the whole test process.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::audio::testing {

struct PrivatePulseServerOptions {
  // The FIFO microphone's own format (always signed 16-bit little-endian).
  std::uint32_t microphone_rate = 16000;
  std::uint16_t microphone_channels = 1;
};

// A child process started with a fixed argument list; killed and reaped when dropped without wait().
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  // Waits for the exit; the exit code, or -1 when a signal ended it. Fails when already waited for.
  Result<int> wait();
  // SIGTERM, then SIGKILL when the child has not gone after `grace_ms`; reaps it.
  void kill(int grace_ms = 2000);
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class PrivatePulseServer {
 public:
  static constexpr std::string_view kSinkName = "speakers";
  static constexpr std::string_view kMonitorName = "speakers.monitor";
  static constexpr std::string_view kMicrophoneName = "mic";

  // Why tests that need the server must skip here (the `pulseaudio` program is not installed); nothing when
  // it is installed.
  static std::optional<std::string> missing_reason();

  // Starts the server in a fresh temporary folder and waits (up to 10 s) until it accepts clients with both
  // devices loaded; then sets PULSE_SERVER and clears PULSE_SINK/PULSE_SOURCE/PULSE_COOKIE/PULSE_RUNTIME_PATH.
  // Fails with an Io message naming the reason and the server's log when it does not come up.
  static Result<std::unique_ptr<PrivatePulseServer>> start(PrivatePulseServerOptions options = {});

  // Stops feeding, kills players and the server, restores the environment and removes the folder.
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // "unix:<folder>/native".
  const std::string& server_address() const { return address_; }
  const std::filesystem::path& folder() const { return folder_; }
  const PrivatePulseServerOptions& options() const { return options_; }
  // What the server wrote to its log so far (for failure messages).
  std::string log_text() const;

  // Queues interleaved samples for the FIFO microphone and returns at once. The feeder thread writes them in
  // 10 ms steps at real-time pace, or `speed` times as fast (the FIFO source itself passes on whatever arrives,
  // as fast as it arrives); with `paced` false they are written as fast as the server reads them, which may be
  // faster than a recording client takes them. When the queue is empty nothing is written, so the microphone
  // delivers nothing (not silence).
  void feed_microphone(std::vector<std::int16_t> samples, bool paced = true, unsigned speed = 1);
  // Blocks until everything queued so far has been written into the FIFO (or the feed failed); true on success.
  bool wait_microphone_fed();

  // Plays interleaved signed 16-bit PCM into the null output through `pacat` and waits until it has played.
  // Fails with an Io message when the player cannot be started or exits with an error.
  Status play_into_sink(std::span<const std::int16_t> samples, std::uint32_t sample_rate, std::uint16_t channels);
  // The same, started in the background; wait() on the result to know it finished.
  Result<ChildProcess> start_playing_into_sink(std::span<const std::int16_t> samples, std::uint32_t sample_rate,
                                               std::uint16_t channels);
  // Plays a WAV file into the null output with `paplay` and waits until it has played.
  Status play_file_into_sink(const std::filesystem::path& wav);

  // Runs a program with a fixed argument list in this server's environment and waits; the exit code.
  Result<int> run(const std::vector<std::string>& argv);

 private:
  struct Feed {
    std::vector<std::int16_t> samples;
    bool paced = true;
    unsigned speed = 1;
  };

  explicit PrivatePulseServer(PrivatePulseServerOptions options);
  Status launch();
  Result<ChildProcess> spawn(const std::vector<std::string>& argv);
  void set_environment();
  void restore_environment();
  void feeder_main();
  bool write_all(const std::int16_t* samples, std::size_t count);

  PrivatePulseServerOptions options_;
  std::filesystem::path folder_;
  std::string address_;
  ChildProcess server_;
  int fifo_fd_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
  int play_counter_ = 0;

  std::mutex feed_mutex_;
  std::condition_variable feed_changed_;
  std::deque<Feed> feeds_;
  bool feeding_ = false;  // the feeder is writing a dequeued feed
  bool feed_failed_ = false;
  bool stopping_ = false;
  std::thread feeder_;
};

}  // namespace orlix::audio::testing
