// One connection to the sound server: a threaded main loop (the connection's own I/O thread, on which every
// stream callback runs) and a context on it, connected on first use and again after the server went away.
// Every libpulse call on the context or its streams happens with the loop's lock held:
//   auto lock = connection->lock();
//   auto context = connection->context(lock);          // connects when needed
//   if (context) connection->wait(lock, pa_context_get_server_info(*context, on_info, &state));
// The lock must not be taken on the I/O thread itself (callbacks already hold it).
#pragma once

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <memory>
#include <mutex>
#include <string>

#include "orlix/core/result.h"

namespace orlix::audio::pulse {

class PulseConnection {
 public:
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Starts the I/O thread; does not contact the server yet. Fails when libpulse cannot be loaded ("device not
  // available: the sound server's client library is unavailable: cannot load …") or the loop cannot be created
  // or started.
  static Result<std::shared_ptr<PulseConnection>> create(std::string application_name);
  // Disconnects and stops the I/O thread. Must not run on the I/O thread.
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  Lock lock() { return Lock(loop_); }
  pa_threaded_mainloop* loop() const { return loop_; }

  // The ready context, connecting (and waiting for it) first when there is none or the old one failed. Fails
  // with "device not available: cannot reach the sound server: ..." when the server does not answer.
  Result<pa_context*> context(Lock& lock);

  // Waits (releasing the lock meanwhile) until `operation` is done or cancelled, then drops it; false when it
  // was cancelled (the connection broke) or could not be started (null). The operation's callback must call
  // signal_waiters().
  bool wait(Lock& lock, pa_operation* operation);
  // Sleeps until the next signal_waiters(); the lock is released meanwhile.
  void wait_for_signal(Lock&) { pa_threaded_mainloop_wait(loop_); }
  // Wakes every waiter; called from callbacks on the I/O thread.
  void signal_waiters() { pa_threaded_mainloop_signal(loop_, 0); }

  // The text of the context's last error.
  std::string last_error() const;

 private:
  PulseConnection(pa_threaded_mainloop* loop, std::string application_name);
  static void on_context_state(pa_context* context, void* userdata);

  pa_threaded_mainloop* loop_;
  std::string application_name_;
  pa_context* context_ = nullptr;
};

// A connection made by its first use, so that an owner which is never used neither loads libpulse nor runs an
// I/O thread. Safe from any thread.
class OnDemandPulseConnection {
 public:
  explicit OnDemandPulseConnection(std::string application_name) : application_name_(std::move(application_name)) {}

  // The connection, made by the first call; a failed attempt is tried again by the next call.
  Result<std::shared_ptr<PulseConnection>> get();

 private:
  const std::string application_name_;
  std::mutex mu_;
  std::shared_ptr<PulseConnection> connection_;
};

// Text of a libpulse error code.
std::string pulse_error_text(int code);

}  // namespace orlix::audio::pulse
