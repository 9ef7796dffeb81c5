// The libpulse functions this module calls, defined here: each loads libpulse on its first call (once per
// process) and forwards to the library's own definition. When the library cannot be loaded they fail as
// libpulse does on a broken connection (a null object, a negative status, a failed state); a connection asks
// pulse_library_problem() before it makes its event loop, so its users see the loader's reason instead.
#include "platform/linux/pulse_library.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include "orlix/core/forwarded_library.h"

namespace orlix::audio::pulse {
namespace {

// The versioned name is the one the runtime library carries; the bare libpulse.so usually comes
// only with the development package.
constexpr const char* kPulseLibraryFile = "libpulse.so.0";

// Every entry point used, as (member, libpulse name).
#define ORLIX_PULSE_ENTRY_POINTS(X)                                      \
  X(mainloop_new, pa_threaded_mainloop_new)                              \
  X(mainloop_free, pa_threaded_mainloop_free)                            \
  X(mainloop_start, pa_threaded_mainloop_start)                          \
  X(mainloop_stop, pa_threaded_mainloop_stop)                            \
  X(mainloop_lock, pa_threaded_mainloop_lock)                            \
  X(mainloop_unlock, pa_threaded_mainloop_unlock)                        \
  X(mainloop_wait, pa_threaded_mainloop_wait)                            \
  X(mainloop_signal, pa_threaded_mainloop_signal)                        \
  X(mainloop_get_api, pa_threaded_mainloop_get_api)                      \
  X(context_new, pa_context_new)                                         \
  X(context_connect, pa_context_connect)                                 \
  X(context_disconnect, pa_context_disconnect)                           \
  X(context_unref, pa_context_unref)                                     \
  X(context_errno, pa_context_errno)                                     \
  X(context_get_state, pa_context_get_state)                             \
  X(context_set_state_callback, pa_context_set_state_callback)           \
  X(context_get_server_info, pa_context_get_server_info)                 \
  X(context_get_sink_info_by_name, pa_context_get_sink_info_by_name)     \
  X(context_get_source_info_by_name, pa_context_get_source_info_by_name) \
  X(context_get_source_info_list, pa_context_get_source_info_list)       \
  X(operation_get_state, pa_operation_get_state)                         \
  X(operation_unref, pa_operation_unref)                                 \
  X(stream_new, pa_stream_new)                                           \
  X(stream_unref, pa_stream_unref)                                       \
  X(stream_connect_record, pa_stream_connect_record)                     \
  X(stream_disconnect, pa_stream_disconnect)                             \
  X(stream_cork, pa_stream_cork)                                         \
  X(stream_peek, pa_stream_peek)                                         \
  X(stream_drop, pa_stream_drop)                                         \
  X(stream_readable_size, pa_stream_readable_size)                       \
  X(stream_get_state, pa_stream_get_state)                               \
  X(stream_get_sample_spec, pa_stream_get_sample_spec)                   \
  X(stream_set_state_callback, pa_stream_set_state_callback)             \
  X(stream_set_read_callback, pa_stream_set_read_callback)               \
  X(sample_size, pa_sample_size)                                         \
  X(sample_spec_valid, pa_sample_spec_valid)                             \
  X(usec_to_bytes, pa_usec_to_bytes)                                     \
  X(strerror, pa_strerror)

// Turns the list into the PulseEntryPoints type and the loaded_pulse() accessor. The left name of
// a pair becomes the member a forwarder below selects, as in &PulseEntryPoints::stream_cork, so a
// further libpulse function needs both a pair in the list and a definition below.
ORLIX_LOADED_LIBRARY(PulseEntryPoints, loaded_pulse, kPulseLibraryFile, ORLIX_PULSE_ENTRY_POINTS)

constexpr const char* kUnavailableText = "libpulse is not available";

}  // namespace

// Reads the same loaded_pulse() as the forwarders, so the answer given here holds for them too,
// and asking is itself enough to trigger the load.
std::optional<std::string> pulse_library_problem() { return loaded_pulse().problem; }

}  // namespace orlix::audio::pulse

using orlix::forward;
using orlix::forward_or;
using orlix::audio::pulse::kUnavailableText;
using orlix::audio::pulse::loaded_pulse;
using orlix::audio::pulse::PulseEntryPoints;

// The definitions stand at global scope because the libpulse headers declare the functions there.
// Their names and parameters must match those declarations, so that ordinary pa_ calls in this
// module end up here. The using lines above make the namespace's names reachable from outside it.
ORLIX_BEGIN_FORWARDING_FUNCTIONS

pa_threaded_mainloop* pa_threaded_mainloop_new() {
  // The second argument is the result when there is no library. The cast gives it the function's
  // own return type, as a bare nullptr has the type std::nullptr_t.
  return forward_or<&PulseEntryPoints::mainloop_new>(loaded_pulse(), static_cast<pa_threaded_mainloop*>(nullptr));
}
void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
  // A void function has no result that could carry a failure, so forward takes no fallback.
  // Without the library there is no loop to act on either, since pa_threaded_mainloop_new() has
  // returned null.
  forward<&PulseEntryPoints::mainloop_free>(loaded_pulse(), m);
}
int pa_threaded_mainloop_start(pa_threaded_mainloop* m) {
  // libpulse reports a failed start as a negative number, so callers that test for < 0 need no
  // extra case.
  return forward_or<&PulseEntryPoints::mainloop_start>(loaded_pulse(), -1, m);
}
void pa_threaded_mainloop_stop(pa_threaded_mainloop* m) {
  forward<&PulseEntryPoints::mainloop_stop>(loaded_pulse(), m);
}
void pa_threaded_mainloop_lock(pa_threaded_mainloop* m) {
  forward<&PulseEntryPoints::mainloop_lock>(loaded_pulse(), m);
}
void pa_threaded_mainloop_unlock(pa_threaded_mainloop* m) {
  forward<&PulseEntryPoints::mainloop_unlock>(loaded_pulse(), m);
}
void pa_threaded_mainloop_wait(pa_threaded_mainloop* m) {
  forward<&PulseEntryPoints::mainloop_wait>(loaded_pulse(), m);
}
void pa_threaded_mainloop_signal(pa_threaded_mainloop* m, int wait_for_accept) {
  forward<&PulseEntryPoints::mainloop_signal>(loaded_pulse(), m, wait_for_accept);
}
pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* m) {
  return forward_or<&PulseEntryPoints::mainloop_get_api>(loaded_pulse(), static_cast<pa_mainloop_api*>(nullptr), m);
}

pa_context* pa_context_new(pa_mainloop_api* mainloop, const char* name) {
  return forward_or<&PulseEntryPoints::context_new>(loaded_pulse(), static_cast<pa_context*>(nullptr), mainloop, name);
}
int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api) {
  // libpulse returns status codes negated, hence the minus sign here, while pa_context_errno()
  // below gives the same code as a positive number.
  return forward_or<&PulseEntryPoints::context_connect>(loaded_pulse(), -PA_ERR_NOTSUPPORTED, c, server, flags, api);
}
void pa_context_disconnect(pa_context* c) { forward<&PulseEntryPoints::context_disconnect>(loaded_pulse(), c); }
void pa_context_unref(pa_context* c) { forward<&PulseEntryPoints::context_unref>(loaded_pulse(), c); }
int pa_context_errno(const pa_context* c) {
  // Positive, as pa_context_errno() reports codes. The cast turns the enumerator into the int the
  // function returns; in the negated fallbacks the minus sign already does that.
  return forward_or<&PulseEntryPoints::context_errno>(loaded_pulse(), static_cast<int>(PA_ERR_NOTSUPPORTED), c);
}
pa_context_state_t pa_context_get_state(const pa_context* c) {
  // A failed context is a final state, so code that waits for the context to become ready or break
  // sees the end at once and does not wait for a signal no loop would send.
  return forward_or<&PulseEntryPoints::context_get_state>(loaded_pulse(), PA_CONTEXT_FAILED, c);
}
void pa_context_set_state_callback(pa_context* c, pa_context_notify_cb_t cb, void* userdata) {
  forward<&PulseEntryPoints::context_set_state_callback>(loaded_pulse(), c, cb, userdata);
}
pa_operation* pa_context_get_server_info(pa_context* c, pa_server_info_cb_t cb, void* userdata) {
  // A null operation is libpulse's sign that the request was not sent: cb will not run, and
  // whatever it was to fill in stays untouched. The other queries below and pa_stream_cork() use
  // the same fallback.
  return forward_or<&PulseEntryPoints::context_get_server_info>(loaded_pulse(), static_cast<pa_operation*>(nullptr), c,
                                                                cb, userdata);
}
pa_operation* pa_context_get_sink_info_by_name(pa_context* c, const char* name, pa_sink_info_cb_t cb,
                                               void* userdata) {
  return forward_or<&PulseEntryPoints::context_get_sink_info_by_name>(
      loaded_pulse(), static_cast<pa_operation*>(nullptr), c, name, cb, userdata);
}
pa_operation* pa_context_get_source_info_by_name(pa_context* c, const char* name, pa_source_info_cb_t cb,
                                                 void* userdata) {
  return forward_or<&PulseEntryPoints::context_get_source_info_by_name>(
      loaded_pulse(), static_cast<pa_operation*>(nullptr), c, name, cb, userdata);
}
pa_operation* pa_context_get_source_info_list(pa_context* c, pa_source_info_cb_t cb, void* userdata) {
  return forward_or<&PulseEntryPoints::context_get_source_info_list>(
      loaded_pulse(), static_cast<pa_operation*>(nullptr), c, cb, userdata);
}

pa_operation_state_t pa_operation_get_state(const pa_operation* o) {
  // Cancelled is neither running nor done: a loop that waits while the operation is running ends,
  // and a check for done does not take the result for a success.
  return forward_or<&PulseEntryPoints::operation_get_state>(loaded_pulse(), PA_OPERATION_CANCELLED, o);
}
void pa_operation_unref(pa_operation* o) { forward<&PulseEntryPoints::operation_unref>(loaded_pulse(), o); }

pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map) {
  // On null, PulseRecordStream::open() returns its refusal before it sets any callback or
  // connects.
  return forward_or<&PulseEntryPoints::stream_new>(loaded_pulse(), static_cast<pa_stream*>(nullptr), c, name, ss, map);
}
void pa_stream_unref(pa_stream* s) { forward<&PulseEntryPoints::stream_unref>(loaded_pulse(), s); }
int pa_stream_connect_record(pa_stream* s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags) {
  // Any negative value sends PulseRecordStream::open() into its error branch, which then asks
  // pa_context_errno() for the reason.
  return forward_or<&PulseEntryPoints::stream_connect_record>(loaded_pulse(), -PA_ERR_NOTSUPPORTED, s, dev, attr,
                                                              flags);
}
int pa_stream_disconnect(pa_stream* s) {
  return forward_or<&PulseEntryPoints::stream_disconnect>(loaded_pulse(), -PA_ERR_NOTSUPPORTED, s);
}
pa_operation* pa_stream_cork(pa_stream* s, int b, pa_stream_success_cb_t cb, void* userdata) {
  // b is 1 to pause and 0 to resume; PulseRecordStream::start() passes 0, as its streams are
  // opened corked.
  return forward_or<&PulseEntryPoints::stream_cork>(loaded_pulse(), static_cast<pa_operation*>(nullptr), s, b, cb,
                                                    userdata);
}
int pa_stream_peek(pa_stream* p, const void** data, size_t* nbytes) {
  // data and nbytes are left unset by the fallback, so a caller has to test the status first, as
  // PulseRecordStream::on_read() does before it looks at either.
  return forward_or<&PulseEntryPoints::stream_peek>(loaded_pulse(), -PA_ERR_NOTSUPPORTED, p, data, nbytes);
}
int pa_stream_drop(pa_stream* p) {
  return forward_or<&PulseEntryPoints::stream_drop>(loaded_pulse(), -PA_ERR_NOTSUPPORTED, p);
}
size_t pa_stream_readable_size(const pa_stream* p) {
  // libpulse's own error value for this function. Being unsigned it is the largest size_t, not a
  // negative number, so a test for > 0 passes: the loop in PulseRecordStream::on_read() would
  // enter once and leave at the negative result of pa_stream_peek().
  return forward_or<&PulseEntryPoints::stream_readable_size>(loaded_pulse(), static_cast<size_t>(-1), p);
}
pa_stream_state_t pa_stream_get_state(const pa_stream* p) {
  // PA_STREAM_IS_GOOD is false for this state, which ends the wait loop in
  // PulseRecordStream::open() with an error and makes detach_locked() skip the disconnect.
  return forward_or<&PulseEntryPoints::stream_get_state>(loaded_pulse(), PA_STREAM_FAILED, p);
}
const pa_sample_spec* pa_stream_get_sample_spec(pa_stream* s) {
  // On null, PulseRecordStream::open() keeps the requested format as the delivered one.
  return forward_or<&PulseEntryPoints::stream_get_sample_spec>(loaded_pulse(),
                                                               static_cast<const pa_sample_spec*>(nullptr), s);
}
void pa_stream_set_state_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
  // A null cb removes the callback; PulseRecordStream::detach_locked() relies on this, here and
  // for the read callback, before it releases the stream.
  forward<&PulseEntryPoints::stream_set_state_callback>(loaded_pulse(), s, cb, userdata);
}
void pa_stream_set_read_callback(pa_stream* p, pa_stream_request_cb_t cb, void* userdata) {
  forward<&PulseEntryPoints::stream_set_read_callback>(loaded_pulse(), p, cb, userdata);
}

size_t pa_sample_size(const pa_sample_spec* format) {
  // Zero is no usable sample size, so it must not serve as a divisor unchecked.
  return forward_or<&PulseEntryPoints::sample_size>(loaded_pulse(), size_t{0}, format);
}
int pa_sample_spec_valid(const pa_sample_spec* format) {
  // 0 means invalid, so without the library no format passes, and PulseRecordStream::open() stops
  // at its first check, before it asks for the context.
  return forward_or<&PulseEntryPoints::sample_spec_valid>(loaded_pulse(), 0, format);
}
size_t pa_usec_to_bytes(pa_usec_t t, const pa_sample_spec* format) {
  // With the library, 20'000 µs of 16-bit stereo at 48000 Hz are 960 frames of 4 bytes, so 3840
  // bytes; the recording stream derives its fragment size this way.
  return forward_or<&PulseEntryPoints::usec_to_bytes>(loaded_pulse(), size_t{0}, t, format);
}
const char* pa_strerror(int error) {
  // The fallback is a string constant, so the caller gets printable text for any code and, as with
  // libpulse's own texts, must not free it.
  return forward_or<&PulseEntryPoints::strerror>(loaded_pulse(), kUnavailableText, error);
}

ORLIX_END_FORWARDING_FUNCTIONS
