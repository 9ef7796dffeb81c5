/*
 * Starts the worker as a child with pipes on its standard input and output, and carries one
 * request and its answer at a time over them. An exchange sends the whole request before it reads,
 * while poll() watches the pipe and a stop descriptor together. An exchange that ends without an
 * answer leaves the child killed and reaped. reaped_ records that, so the pid is neither signalled
 * nor waited for again once the system may give it to another process.
 */
#include "worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

extern char** environ;

namespace orlix::stt::worker {

namespace {

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

// Writing to a pipe whose reader has died raises SIGPIPE, which would end the application: the writing thread
// holds it blocked, and takes a SIGPIPE its own write raised before it lets it through again.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHeld() {
    if (raised_) {
      // A zero timeout makes sigtimedwait take what is pending and return at once. This has to
      // come before the mask is restored, which would otherwise deliver the signal.
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  void raised() { raised_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool raised_ = false;
};

// An eventfd that becomes readable when the stop is requested, for poll() to wait on beside the pipe. The
// callback is unregistered before the descriptor closes (members end in reverse order).
class StopWake {
 public:
  // A stop already requested runs the callback during construction, so the descriptor is readable
  // from the first poll(). Nothing reads it back, so it stays readable for the rest of the
  // exchange.
  explicit StopWake(const std::stop_token& stop) : event_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)}, callback_(stop, Wake{event_.fd}) {}
  int fd() const { return event_.fd; }

 private:
  struct Event {
    int fd;
    ~Event() { close_fd(fd); }
  };
  struct Wake {
    int fd;
    void operator()() const {
      const std::uint64_t one = 1;
      if (fd >= 0) [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
  };
  Event event_;
  std::stop_callback<Wake> callback_;
};

}  // namespace

Expected<std::unique_ptr<WorkerProcess>, std::string> WorkerProcess::start(const std::filesystem::path& program) {
  const auto refused = [&](int error) { return fmt::format("cannot start {}: {}", program.string(), std::strerror(error)); };
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (::pipe2(input, O_CLOEXEC) != 0) return refused(errno);
  if (::pipe2(output, O_CLOEXEC) != 0) {
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    close_fd(input[0]);
    close_fd(input[1]);
    return refused(error);
  }
  // The application's ends never block: every read and write follows a poll().
  ::fcntl(input[1], F_SETFL, O_NONBLOCK);
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so the worker keeps just descriptors 0 and 1 of
  // these pipes.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  const std::string parent = std::to_string(::getpid());
  std::vector<std::string> args = {program.string(), "--parent", parent};
  std::vector<char*> argv;
  // argv points into the strings of args, which must not change or go away before the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The application must give up the worker's ends: with its own copy of output[1] open, a read
  // would not see end of file when the worker dies, and with input[0] open a write would not fail
  // with EPIPE.
  close_fd(input[0]);
  close_fd(output[1]);
  if (spawned != 0) {
    close_fd(input[1]);
    close_fd(output[0]);
    return refused(spawned);
  }
  return std::make_unique<WorkerProcess>(pid, input[1], output[0]);
}

WorkerProcess::WorkerProcess(pid_t pid, int to_worker, int from_worker)
    : pid_(pid), to_worker_(to_worker), from_worker_(from_worker) {}

WorkerProcess::~WorkerProcess() {
  close_fd(to_worker_);
  close_fd(from_worker_);
  kill_and_reap();
}

void WorkerProcess::kill_and_reap() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

bool WorkerProcess::ended() {
  if (reaped_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

std::string WorkerProcess::how_it_ended() {
  // The pipe closed first; the process itself ends a moment later.
  kill_and_reap();
  // A worker that had already exited keeps its own status, as a signal to a dead child changes
  // nothing: exit code 2 is reported as 2. One that was still running shows signal 9.
  if (WIFSIGNALED(status_)) return fmt::format("the worker ended by signal {}", WTERMSIG(status_));
  if (WIFEXITED(status_)) return fmt::format("the worker exited with code {}", WEXITSTATUS(status_));
  return "the worker ended";
}

Exchange WorkerProcess::lose(std::string why) {
  kill_and_reap();
  return Exchange{.end = ExchangeEnd::Lost, .why = std::move(why)};
}

WorkerProcess::Wait WorkerProcess::wait_for(int fd, short events, int wake_fd) {
  std::array<pollfd, 2> fds{pollfd{.fd = fd, .events = events}, pollfd{.fd = wake_fd, .events = POLLIN}};
  for (;;) {
    const int n = ::poll(fds.data(), fds.size(), -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Wait::Failed;
    // The stop is looked at first, so it wins when both are ready. Any event on the pipe counts as
    // ready, hang-up and error included, and the read or write that follows finds out which.
    if (fds[1].revents != 0) return Wait::Stopped;
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

Exchange WorkerProcess::exchange(FrameKind request, std::string_view payload, FrameKind answer, std::stop_token stop) {
  if (reaped_) return Exchange{.end = ExchangeEnd::Lost, .why = how_it_ended()};
  StopWake wake(stop);
  if (wake.fd() < 0) return lose(fmt::format("no eventfd: {}", std::strerror(errno)));
  const auto stopped = [&] {
    kill_and_reap();
    return Exchange{.end = ExchangeEnd::Stopped};
  };
  if (stop.stop_requested()) return stopped();

  // The request, as the pipe takes it.
  {
    const std::string frame = encode_frame(request, payload);
    SigpipeHeld held;
    std::size_t sent = 0;
    // A pipe may take part of a frame: of 64023 bytes, a write of 4096 leaves 59927 for the next
    // rounds.
    while (sent < frame.size()) {
      const Wait ready = wait_for(to_worker_, POLLOUT, wake.fd());
      if (ready == Wait::Stopped) return stopped();
      // A failed poll() is turned into a failed write, with poll's errno still in place for the
      // tests below.
      const ssize_t n = ready == Wait::Ready ? ::write(to_worker_, frame.data() + sent, frame.size() - sent) : -1;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) {
        if (errno == EPIPE) held.raised();
        return lose(how_it_ended());
      }
      sent += static_cast<std::size_t>(n);
    }
  }

  // The answer: its header, then exactly the payload it announces.
  const auto receive = [&](char* into, std::size_t size) -> std::optional<Exchange> {
    std::size_t got = 0;
    while (got < size) {
      const Wait ready = wait_for(from_worker_, POLLIN, wake.fd());
      if (ready == Wait::Stopped) return stopped();
      const ssize_t n = ready == Wait::Ready ? ::read(from_worker_, into + got, size - got) : -1;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Zero bytes is end of file: the worker's output closed before the answer was complete.
      if (n <= 0) return lose(how_it_ended());
      got += static_cast<std::size_t>(n);
    }
    return std::nullopt;
  };
  std::array<char, kFrameHeaderBytes> head{};
  if (auto ended = receive(head.data(), head.size())) return std::move(*ended);
  auto header = decode_header(head, answer);
  if (!header) return lose("the worker answered garbage: " + header.error());
  Exchange got{.end = ExchangeEnd::Answered};
  // decode_header has bounded the length by now, so a garbled header cannot ask for more memory
  // than the answer's kind allows.
  got.payload.resize(header->length);
  if (auto ended = receive(got.payload.data(), got.payload.size())) return std::move(*ended);
  return got;
}

}  // namespace orlix::stt::worker
