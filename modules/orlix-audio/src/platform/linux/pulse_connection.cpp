/*
 * Keeps a libpulse context usable for callers that block on an asynchronous API. The I/O thread
 * reports each state change by signalling, and callers sleep on the main loop's lock and look at
 * the state again when they wake. context() is where connecting and reconnecting happen, so
 * callers ask for it anew before their work instead of keeping the pointer.
 */
#include "platform/linux/pulse_connection.h"

#include <pulse/error.h>

#include <fmt/format.h>

#include "platform/linux/pulse_library.h"

namespace orlix::audio::pulse {

std::string pulse_error_text(int code) {
  const char* text = pa_strerror(code);
  return text != nullptr ? text : fmt::format("error {}", code);
}

Result<std::shared_ptr<PulseConnection>> PulseConnection::create(std::string application_name) {
  // Comes before the first libpulse call, as the calls below need the library to be loaded.
  if (auto problem = pulse_library_problem()) {
    return error::Error::audio_device_unavailable(
        "device not available: the sound server's client library is unavailable: " + *problem);
  }
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  if (loop == nullptr) return error::Error::audio("cannot create the sound server's event loop");
  if (pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_free(loop);
    return error::Error::audio("cannot start the sound server's event loop");
  }
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<PulseConnection>(new PulseConnection(loop, std::move(application_name)));
}

PulseConnection::PulseConnection(pa_threaded_mainloop* loop, std::string application_name)
    : loop_(loop), application_name_(std::move(application_name)) {}

PulseConnection::~PulseConnection() {
  {
    // The lock covers the context's teardown and has to be released before the loop is stopped:
    // stopping waits for the I/O thread, which needs the lock to finish.
    Lock lock(loop_);
    if (context_ != nullptr) {
      // Removed first, because disconnecting changes the state and would call back into an object
      // that is being destroyed.
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

void PulseConnection::on_context_state(pa_context*, void* userdata) {
  // Runs with the loop's lock held and decides nothing itself; the loop in context() reads the new
  // state.
  static_cast<PulseConnection*>(userdata)->signal_waiters();
}

Result<pa_context*> PulseConnection::context(Lock& lock) {
  if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) return context_;
  if (context_ != nullptr) {
    // A context that failed (the server went away) is never usable again; streams hold their own reference.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), application_name_.c_str());
  if (context_ == nullptr) {
    return error::Error::audio_device_unavailable("device not available: cannot create a sound server client");
  }
  pa_context_set_state_callback(context_, &PulseConnection::on_context_state, this);
  // No autospawn: a desktop without a running server has no audio, and starting one behind the user's back
  // would hide that.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    // The failed context stays in context_ so that last_error() can read its code; the next call
    // of context() discards it.
    return error::Error::audio_device_unavailable(
        fmt::format("device not available: cannot reach the sound server: {}", last_error()));
  }
  for (;;) {
    // Read again after every wake-up, since one signal wakes all waiters and may be meant for
    // another operation.
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return context_;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      return error::Error::audio_device_unavailable(
          fmt::format("device not available: cannot reach the sound server: {}", last_error()));
    }
    wait_for_signal(lock);
  }
}

bool PulseConnection::wait(Lock& lock, pa_operation* operation) {
  if (operation == nullptr) return false;
  pa_operation_state_t state;
  while ((state = pa_operation_get_state(operation)) == PA_OPERATION_RUNNING) wait_for_signal(lock);
  // The state was read before this, as the operation may be gone once the reference is dropped.
  pa_operation_unref(operation);
  return state == PA_OPERATION_DONE;
}

std::string PulseConnection::last_error() const {
  return context_ != nullptr ? pulse_error_text(pa_context_errno(context_)) : std::string("not connected");
}

Result<std::shared_ptr<PulseConnection>> OnDemandPulseConnection::get() {
  // Held while connecting too, so that simultaneous first calls end up sharing one connection.
  std::lock_guard lock(mu_);
  if (connection_ == nullptr) {
    auto made = PulseConnection::create(application_name_);
    if (!made) return made.error();
    connection_ = std::move(*made);
  }
  return connection_;
}

}  // namespace orlix::audio::pulse
