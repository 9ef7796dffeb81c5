// orlix-stt-worker: the speech library in a process of its own, started by the application (its
// WhisperRuntime, whisper_worker_runtime.h) with its requests on standard input and its answers on standard
// output; the library's own messages go to the standard error it inherits. It never outlives the application:
// it ends as soon as its input closes, even in the middle of a pass of the model, and it is killed when the
// thread of the application that started it ends.
//   orlix-stt-worker --parent <the application's pid>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "worker_service.h"

namespace {

// Ends the process once the application's end of its input closes: the library's passes never look at it.
// Straight out: nothing of the library's needs tidying, and the library's threads may be computing.
void end_when_input_closes() {
  pollfd input{.fd = STDIN_FILENO, .events = 0};
  for (;;) {
    if (::poll(&input, 1, -1) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) std::_Exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--parent") {
    std::fprintf(stderr, "usage: %s --parent <pid>\n", argv[0]);
    return 2;
  }
  const long parent = std::strtol(argv[2], nullptr, 10);
  // The death signal, then the parent check: an application that ended before the signal was asked for has
  // already handed its children to another process.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(parent)) return 1;
  std::thread(end_when_input_closes).detach();
  // Straight out as well: the leak check at exit would report the library's process-wide registrations.
  std::_Exit(orlix::stt::worker::serve_requests(STDIN_FILENO, STDOUT_FILENO));
}
