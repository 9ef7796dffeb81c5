// A gate that a fake server's handler waits at until the test opens it: the way to hold a reply at a known
// point without sleeping. The test can also wait until a handler has arrived at the gate.
//   TestGate& gate = server.make_gate();
//   server handler:  out.write("first");  gate.wait();  out.write("rest");
//   test:            gate.wait_reached();  stop.request_stop();  ...  gate.open();
// Safe from any thread. Servers open their gates before they stop, so a failed test never hangs on one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orlix::net::testing {

class TestGate {
 public:
  // Lets every waiter through, now and later.
  void open();
  // Blocks until open().
  void wait();
  // Blocks until some thread has called wait() (it may have passed the gate since). A gate that no thread
  // reaches within kReachLimit ends the test binary with a message on stderr: the awaited request never came,
  // and waiting on would only hang the run.
  void wait_reached();

  static constexpr std::chrono::seconds kReachLimit{120};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool reached_ = false;
};

}  // namespace orlix::net::testing
