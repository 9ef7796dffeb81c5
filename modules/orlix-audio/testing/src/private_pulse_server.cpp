/*
 * Launches a pulseaudio child in a fresh temporary folder, then feeds its microphone FIFO and
 * starts players against it. start() runs launch() first, then switches the environment, then
 * starts the feeder thread, so a failed launch leaves the PULSE variables as they were. Microphone
 * samples pass from feed_microphone() through a queue guarded by feed_mutex_ to feeder_main(),
 * which writes them with write_all(). Played clips go into a raw file that a pacat child reads.
 * The destructor undoes all this in a fixed order: feeder, FIFO, server, environment, folder.
 */
#include "orlix/audio/testing/private_pulse_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

// POSIX leaves this declaration to the program. spawn() passes environ on to players, which is how
// they see the PULSE_SERVER value put there by set_environment().
extern char** environ;

namespace orlix::audio::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Variables through which libpulse could be pointed at another server or device than the private one.
constexpr const char* kPulseVariables[] = {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE",
                                           "PULSE_RUNTIME_PATH"};

error::Error io_failure(std::string message) { return error::Error::io_message(std::move(message)); }

// Searches PATH in order and returns the first match that access() reports as executable. Empty
// entries are skipped: "/usr/bin::/bin" tries /usr/bin and then /bin. The views point into the
// environment string itself, so PATH must not change during the search.
std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const auto dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      fs::path candidate = fs::path(dir) / program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Probes the server by connecting as a client and hanging up at once. A socket file alone proves
// nothing, since it can exist before anyone listens on it.
bool socket_accepts(const fs::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the copy stops one byte short, so the path stays null-terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool fifo_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Returns the exit code, -1 when a signal ended the child or waitpid failed, and -2 only with
// WNOHANG while the child still runs. An interrupted waitpid is retried. Once this returns
// something other than -2 the pid is no longer ours to wait for.
int reap(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, options);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done == 0) return -2;  // still running (WNOHANG)
    if (errno != EINTR) return -1;
  }
}

}  // namespace

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first; overwriting its pid would leave it running with nobody
    // to reap it. This can block for the default grace period.
    kill();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill(); }

Result<int> ChildProcess::wait() {
  if (pid_ <= 0) return io_failure("the process was already waited for");
  // The pid is given up before the blocking wait, so a second wait() fails cleanly and the
  // destructor does not signal a pid that has already been reaped.
  const int code = reap(std::exchange(pid_, -1), 0);
  return code;
}

// Polls every 10 ms after SIGTERM, so a child that exits promptly costs little of the grace
// period. With a grace of 0 the loop does not run and SIGKILL follows at once. The last reap
// blocks, because a child cannot ignore SIGKILL and would otherwise remain a zombie.
void ChildProcess::kill(int grace_ms) {
  if (pid_ <= 0) return;
  const pid_t pid = std::exchange(pid_, -1);
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
  while (Clock::now() < deadline) {
    if (reap(pid, WNOHANG) != -2) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  reap(pid, 0);
}

std::optional<std::string> PrivatePulseServer::missing_reason() {
  if (find_on_path("pulseaudio")) return std::nullopt;
  return std::string("the `pulseaudio` program is not installed (Debian package pulseaudio)");
}

PrivatePulseServer::PrivatePulseServer(PrivatePulseServerOptions options) : options_(options) {}

Result<std::unique_ptr<PrivatePulseServer>> PrivatePulseServer::start(PrivatePulseServerOptions options) {
  if (auto why = missing_reason()) return io_failure(*why);
  // A FIFO reader that goes away would otherwise kill the test process on the next write.
  ::signal(SIGPIPE, SIG_IGN);
  // Owned before launch() runs, so each failure return goes through the destructor, which copes
  // with a half-started server: no feeder, no FIFO, no saved environment.
  std::unique_ptr<PrivatePulseServer> server(new PrivatePulseServer(options));
  if (auto launched = server->launch(); !launched) return launched.error();
  server->set_environment();
  // The raw pointer stays valid because moving the unique_ptr does not move the server, and the
  // destructor joins this thread before the members go away.
  server->feeder_ = std::thread([raw = server.get()] { raw->feeder_main(); });
  return server;
}

Status PrivatePulseServer::launch() {
  std::string pattern = (fs::temp_directory_path() / "orlix-pulse-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return io_failure(fmt::format("cannot create a folder for the sound server: {}", std::strerror(errno)));
  }
  // mkdtemp has replaced the X characters in place, so pattern now holds the real name. Until this
  // assignment folder_ is empty, which tells the destructor that there is nothing to remove.
  folder_ = pattern;
  const fs::path socket_path = folder_ / "native";
  const fs::path fifo_path = folder_ / "mic.fifo";
  address_ = "unix:" + socket_path.string();

  const std::vector<std::string> argv = {
      "pulseaudio",
      "-n",
      "--daemonize=no",
      "--system=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--disable-shm=yes",
      "--realtime=no",
      "--high-priority=no",
      "--log-target=stderr",
      "-L",
      fmt::format("module-native-protocol-unix socket={} auth-anonymous=1", socket_path.string()),
      "-L",
      fmt::format("module-null-sink sink_name={}", kSinkName),
      "-L",
      fmt::format("module-pipe-source source_name={} file={} format=s16le rate={} channels={}", kMicrophoneName,
                  fifo_path.string(), options_.microphone_rate, options_.microphone_channels),
  };
  // The server keeps its runtime and state files in the private folder, never in the user's.
  const std::string path_variable = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  // This list is the server's whole environment, so PULSE variables set in the test process do not
  // reach it.
  std::vector<std::string> env_storage = {path_variable, "HOME=" + folder_.string(),
                                          "XDG_RUNTIME_DIR=" + folder_.string(),
                                          "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                          "XDG_STATE_HOME=" + (folder_ / "state").string()};
  // The pointers refer to the strings in env_storage, which must not grow or be changed until the
  // spawn call has returned. The same holds for args and arg_storage below.
  std::vector<char*> envp;
  for (auto& entry : env_storage) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_storage = argv;
  std::vector<char*> args;
  for (auto& arg : arg_storage) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string log_path = (folder_ / "server.log").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Must come after stdout has been opened on the log, as it copies that descriptor. The server
  // logs to stderr, so this is what fills the file log_text() reads.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
  if (rc != 0) return io_failure(fmt::format("cannot start pulseaudio: {}", std::strerror(rc)));
  // From here on an early return also ends the child, through the destructor.
  server_ = ChildProcess(pid);

  // The FIFO is made by the last module loaded, and clients are served once the socket accepts.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!(fifo_exists(fifo_path) && socket_accepts(socket_path))) {
    // Checked on each round so that a server that dies early is reported at once with its log, not
    // after the full 10 s.
    if (reap(pid, WNOHANG) != -2) {
      server_ = ChildProcess();
      return io_failure(fmt::format("pulseaudio exited while starting; its log:\n{}", log_text()));
    }
    if (Clock::now() > deadline) {
      return io_failure(fmt::format("pulseaudio did not come up within 10 s; its log:\n{}", log_text()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The source holds the FIFO open itself, so opening it for writing never waits for a reader; but the socket
  // can accept before the source has opened its end, and until then the open fails with ENXIO.
  while ((fifo_fd_ = ::open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         Clock::now() <= deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The descriptor stays non-blocking for its whole life. write_all() relies on that to notice a
  // shutdown while the FIFO is full.
  if (fifo_fd_ < 0) return io_failure(fmt::format("cannot open the microphone FIFO: {}", std::strerror(errno)));
  return {};
}

// The feeder must be joined before the FIFO is closed, since it may be writing to that descriptor,
// and the server must be gone before its folder is removed. Feeds still queued are dropped. A
// feeder waiting on a full FIFO notices stopping_ after at most one 50 ms poll.
PrivatePulseServer::~PrivatePulseServer() {
  {
    std::lock_guard lock(feed_mutex_);
    stopping_ = true;
  }
  feed_changed_.notify_all();
  if (feeder_.joinable()) feeder_.join();
  if (fifo_fd_ >= 0) ::close(fifo_fd_);
  server_.kill();
  restore_environment();
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

std::string PrivatePulseServer::log_text() const {
  std::ifstream in(folder_ / "server.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrivatePulseServer::set_environment() {
  for (const char* name : kPulseVariables) {
    const char* old = std::getenv(name);
    // A variable that was not set is remembered as nullopt, so that restoring removes it again
    // instead of leaving it set but empty.
    saved_environment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::unsetenv(name);
  }
  ::setenv("PULSE_SERVER", address_.c_str(), 1);
}

void PrivatePulseServer::restore_environment() {
  for (const auto& [name, value] : saved_environment_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  saved_environment_.clear();
}

void PrivatePulseServer::feed_microphone(std::vector<std::int16_t> samples, bool paced, unsigned speed) {
  {
    std::lock_guard lock(feed_mutex_);
    // A speed of 0 becomes 1, because the feeder divides by it.
    feeds_.push_back({std::move(samples), paced, std::max(1u, speed)});
  }
  feed_changed_.notify_all();
}

bool PrivatePulseServer::wait_microphone_fed() {
  std::unique_lock lock(feed_mutex_);
  // An empty queue is not enough: the last feed leaves the queue before it is written, and
  // feeding_ covers that time. stopping_ also ends the wait, and then the result is false.
  feed_changed_.wait(lock, [&] { return (feeds_.empty() && !feeding_) || stopping_; });
  return !feed_failed_ && !stopping_;
}

void PrivatePulseServer::feeder_main() {
  // Counts samples over all channels in 10 ms: 16000 Hz mono gives 160, stereo 320. At least 1, so
  // that the loop below advances and the division by step is valid.
  const std::size_t step = std::max<std::size_t>(1, options_.microphone_rate * options_.microphone_channels / 100);
  for (;;) {
    Feed feed;
    {
      std::unique_lock lock(feed_mutex_);
      feed_changed_.wait(lock, [&] { return !feeds_.empty() || stopping_; });
      if (stopping_) return;
      feed = std::move(feeds_.front());
      feeds_.pop_front();
      // Set under the same lock as the pop, so wait_microphone_fed() cannot see an empty queue and
      // an idle feeder in between.
      feeding_ = true;
    }
    bool ok = true;
    if (feed.paced) {
      auto next = Clock::now();
      for (std::size_t at = 0; ok && at < feed.samples.size(); at += step) {
        const std::size_t count = std::min(step, feed.samples.size() - at);
        ok = write_all(feed.samples.data() + at, count);
        // The deadline moves on from the previous one rather than from now, so time spent writing
        // does not add up to drift. With a step of 160, a feed of 400 samples is written as 160,
        // 160 and 80, with waits of 10, 10 and 5 ms; speed 2 halves them.
        next += std::chrono::microseconds(10000 * count / step / feed.speed);
        std::this_thread::sleep_until(next);
      }
    } else {
      ok = write_all(feed.samples.data(), feed.samples.size());
    }
    {
      std::lock_guard lock(feed_mutex_);
      feeding_ = false;
      // Nothing clears this flag, so after one failed feed wait_microphone_fed() keeps returning
      // false, even if later feeds succeed.
      if (!ok) feed_failed_ = true;
    }
    feed_changed_.notify_all();
  }
}

// Writes until all bytes are taken, as a FIFO may accept only part: of 100000 samples, 200000
// bytes, a write of 65536 leaves 134464. The lock covers only the stopping_ check, so
// feed_microphone() is not held up by a slow reader.
bool PrivatePulseServer::write_all(const std::int16_t* samples, std::size_t count) {
  const auto* bytes = reinterpret_cast<const char*>(samples);
  std::size_t left = count * sizeof(std::int16_t);
  while (left > 0) {
    {
      std::lock_guard lock(feed_mutex_);
      if (stopping_) return false;
    }
    const ssize_t n = ::write(fifo_fd_, bytes, left);
    if (n > 0) {
      bytes += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The FIFO is full. The 50 ms limit brings the loop back to the stopping_ check even when
      // the server reads nothing.
      pollfd waiting{fifo_fd_, POLLOUT, 0};
      ::poll(&waiting, 1, 50);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Unlike launch(), this passes on the process's current environment, so the child finds the
// private server. Its output goes to children.log, which log_text() does not include.
Result<ChildProcess> PrivatePulseServer::spawn(const std::vector<std::string>& argv) {
  std::vector<std::string> storage = argv;
  std::vector<char*> args;
  for (auto& arg : storage) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string log_path = (folder_ / "children.log").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return io_failure(fmt::format("cannot start {}: {}", argv.front(), std::strerror(rc)));
  return ChildProcess(pid);
}

Result<int> PrivatePulseServer::run(const std::vector<std::string>& argv) {
  // spawn() uses the first element as the program name and needs at least one.
  if (argv.empty()) return io_failure("no program to run");
  auto child = spawn(argv);
  if (!child) return child.error();
  return child->wait();
}

Result<ChildProcess> PrivatePulseServer::start_playing_into_sink(std::span<const std::int16_t> samples,
                                                                 std::uint32_t sample_rate, std::uint16_t channels) {
  // Each clip gets its own numbered file, because an earlier background player may still be
  // reading the last one. The files stay until the folder is removed.
  const fs::path file = folder_ / fmt::format("play-{}.raw", ++play_counter_);
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
    if (!out) return io_failure(fmt::format("cannot write {}", file.string()));
  }
  // The server buffers the whole clip (up to four seconds) before it plays: with a short buffer a loaded machine
  // starves the sink mid-clip and the sink plays silence into the middle of the sound.
  const std::uint64_t frames = channels == 0 ? 0 : samples.size() / channels;
  // For 88200 stereo samples at 44100 Hz this is 44100 frames, 1000 ms, and a latency of 1050 ms;
  // a 10 s clip is capped at 4000. A zero rate or channel count skips the division and gives 50.
  const std::uint64_t clip_ms = sample_rate == 0 ? 0 : frames * 1000 / sample_rate;
  const std::uint64_t latency_ms = std::clamp<std::uint64_t>(clip_ms + 50, 50, 4000);
  return spawn({"pacat", "--playback", "--device=" + std::string(kSinkName),
                fmt::format("--latency-msec={}", latency_ms), "--format=s16le",
                fmt::format("--rate={}", sample_rate), fmt::format("--channels={}", channels), "--raw",
                file.string()});
}

Status PrivatePulseServer::play_into_sink(std::span<const std::int16_t> samples, std::uint32_t sample_rate,
                                          std::uint16_t channels) {
  auto player = start_playing_into_sink(samples, sample_rate, channels);
  if (!player) return player.error();
  auto code = player->wait();
  if (!code) return code.error();
  // A player ended by a signal arrives here as -1 and is reported as a failure too.
  if (*code != 0) return io_failure(fmt::format("pacat exited with {}", *code));
  return {};
}

Status PrivatePulseServer::play_file_into_sink(const fs::path& wav) {
  auto code = run({"paplay", "--device=" + std::string(kSinkName), wav.string()});
  if (!code) return code.error();
  if (*code != 0) return io_failure(fmt::format("paplay exited with {}", *code));
  return {};
}

}  // namespace orlix::audio::testing
