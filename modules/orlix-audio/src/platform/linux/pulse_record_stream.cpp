#include "platform/linux/pulse_record_stream.h"

#include <pulse/error.h>

#include <fmt/format.h>

namespace orlix::audio::pulse {
namespace {

// Blocks of 20 ms: short enough for level meters, long enough not to wake the I/O thread needlessly. Without
// an explicit size the server batches recordings into blocks of up to two seconds.
constexpr pa_usec_t kFragmentUsec = 20'000;

}  // namespace

PulseRecordStream::PulseRecordStream(std::shared_ptr<PulseConnection> connection, RecordRequest request,
                                     DataCallback on_data, FailureCallback on_failure)
    : connection_(std::move(connection)),
      request_(std::move(request)),
      on_data_(std::move(on_data)),
      on_failure_(std::move(on_failure)),
      sample_spec_(request_.sample_spec) {}

std::string PulseRecordStream::gone_text() const {
  return fmt::format("device no longer available: {}", request_.source);
}

Result<std::unique_ptr<PulseRecordStream>> PulseRecordStream::open(std::shared_ptr<PulseConnection> connection,
                                                                   RecordRequest request, DataCallback on_data,
                                                                   FailureCallback on_failure) {
  if (!pa_sample_spec_valid(&request.sample_spec)) {
    return error::Error::audio(fmt::format("the sound server cannot record {} Hz with {} channels",
                                           request.sample_spec.rate, static_cast<unsigned>(request.sample_spec.channels)));
  }
  std::unique_ptr<PulseRecordStream> self(
      new PulseRecordStream(connection, std::move(request), std::move(on_data), std::move(on_failure)));
  auto lock = connection->lock();
  auto context = connection->context(lock);
  if (!context) return context.error();

  pa_stream* stream = pa_stream_new(*context, self->request_.stream_name.c_str(), &self->request_.sample_spec, nullptr);
  if (stream == nullptr) {
    return error::Error::audio(fmt::format("the sound server refused the recording: {}", connection->last_error()));
  }
  self->stream_ = stream;
  pa_stream_set_state_callback(stream, &PulseRecordStream::on_state, self.get());
  pa_stream_set_read_callback(stream, &PulseRecordStream::on_read, self.get());

  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(-1);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &self->request_.sample_spec));
  // DONT_MOVE: a recording belongs to the device it was opened on; when that device goes, the recording ends
  // with an error instead of silently continuing from another one.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream, self->request_.source.c_str(), &attributes, flags) < 0) {
    const int code = pa_context_errno(*context);
    self->detach_locked();
    if (code == PA_ERR_NOENTITY) return error::Error::audio_device_unavailable(self->gone_text());
    return error::Error::audio(fmt::format("the sound server refused the recording: {}", pulse_error_text(code)));
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) {
      const int code = pa_context_errno(*context);
      self->detach_locked();
      if (code == PA_ERR_NOENTITY || code == PA_ERR_CONNECTIONTERMINATED || code == PA_ERR_KILLED) {
        return error::Error::audio_device_unavailable(self->gone_text());
      }
      return error::Error::audio(fmt::format("the sound server refused the recording: {}", pulse_error_text(code)));
    }
    connection->wait_for_signal(lock);
  }
  if (const pa_sample_spec* actual = pa_stream_get_sample_spec(stream); actual != nullptr) self->sample_spec_ = *actual;
  self->ready_ = true;
  return self;
}

Status PulseRecordStream::start() {
  auto lock = connection_->lock();
  if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
    return error::Error::audio_device_unavailable(gone_text());
  }
  if (!connection_->wait(lock, pa_stream_cork(stream_, 0, &PulseRecordStream::on_success, this))) {
    return error::Error::audio_device_unavailable(gone_text());
  }
  return {};
}

void PulseRecordStream::close() {
  std::thread failure_thread;
  {
    auto lock = connection_->lock();
    detach_locked();
    failure_thread = std::move(failure_thread_);
  }
  if (failure_thread.joinable()) {
    // A failure callback that closes its own stream must not wait for itself.
    if (failure_thread.get_id() == std::this_thread::get_id()) {
      failure_thread.detach();
    } else {
      failure_thread.join();
    }
  }
}

void PulseRecordStream::detach_locked() {
  if (stream_ == nullptr) return;
  // Callbacks run only while the I/O thread holds the lock, which the caller holds now: once they are unset no
  // callback of this stream can run again.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseRecordStream::on_state(pa_stream* stream, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  self->connection_->signal_waiters();
  const pa_stream_state_t state = pa_stream_get_state(stream);
  // A failure while opening is open()'s own error; only a stream that was ready is reported here.
  if (PA_STREAM_IS_GOOD(state) || !self->ready_ || self->failure_reported_ || !self->on_failure_) return;
  self->failure_reported_ = true;
  self->failure_thread_ = std::thread([callback = self->on_failure_, text = self->gone_text()] { callback(text); });
}

void PulseRecordStream::on_read(pa_stream* stream, std::size_t, void* userdata) {
  auto* self = static_cast<PulseRecordStream*>(userdata);
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t length = 0;
    if (pa_stream_peek(stream, &data, &length) < 0 || length == 0) return;
    // A hole (data lost inside the server) carries no samples; it is skipped.
    if (data != nullptr && self->on_data_) self->on_data_(data, length, self->sample_spec_);
    pa_stream_drop(stream);
  }
}

void PulseRecordStream::on_success(pa_stream*, int, void* userdata) {
  static_cast<PulseRecordStream*>(userdata)->connection_->signal_waiters();
}

}  // namespace orlix::audio::pulse
