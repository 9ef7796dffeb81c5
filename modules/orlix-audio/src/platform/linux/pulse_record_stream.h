// A recording from one source of the sound server: opened paused, started on demand, closed for good. Both the
// microphone streams and the loopback stream are one of these.
//   auto stream = PulseRecordStream::open(connection, {"mic", sample_spec, "Microphone"}, on_data, on_failure);
//   (*stream)->start();
//   (*stream)->close();      // or destroy it; afterwards no callback runs any more
// `on_data` runs on the connection's I/O thread with the loop locked: it must not wait and must not call back
// into this stream. `on_failure` runs once, on a thread of its own without any lock, when the stream breaks
// (source gone, server gone); its text says "device no longer available: ...".
#pragma once

#include <pulse/sample.h>
#include <pulse/stream.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/pulse_connection.h"

namespace orlix::audio::pulse {

struct RecordRequest {
  std::string source;  // the server's name of the source
  pa_sample_spec sample_spec{};
  std::string stream_name;  // shown in the server's lists, e.g. "Microphone"
};

class PulseRecordStream {
 public:
  using DataCallback = std::function<void(const void* bytes, std::size_t byte_count, const pa_sample_spec& sample_spec)>;
  using FailureCallback = std::function<void(const std::string& message)>;

  // Connects the recording (paused) and waits until the server accepted it. Errors: "device no longer available:
  // <source>" when the source is gone, the connection's text when the server cannot be reached, else the
  // server's refusal.
  static Result<std::unique_ptr<PulseRecordStream>> open(std::shared_ptr<PulseConnection> connection,
                                                         RecordRequest request, DataCallback on_data,
                                                         FailureCallback on_failure);
  ~PulseRecordStream() { close(); }
  PulseRecordStream(const PulseRecordStream&) = delete;
  PulseRecordStream& operator=(const PulseRecordStream&) = delete;

  // Starts delivering. Fails with "device no longer available: ..." when the stream has broken meanwhile.
  Status start();
  // Disconnects and waits until no callback is running; idempotent.
  void close();
  // The format the server really delivers (which is what was asked, as no conversion flag is set).
  const pa_sample_spec& sample_spec() const { return sample_spec_; }

 private:
  PulseRecordStream(std::shared_ptr<PulseConnection> connection, RecordRequest request, DataCallback on_data,
                    FailureCallback on_failure);
  static void on_state(pa_stream* stream, void* userdata);
  static void on_read(pa_stream* stream, std::size_t length, void* userdata);
  static void on_success(pa_stream* stream, int success, void* userdata);
  std::string gone_text() const;
  void detach_locked();

  std::shared_ptr<PulseConnection> connection_;
  RecordRequest request_;
  DataCallback on_data_;
  FailureCallback on_failure_;
  pa_stream* stream_ = nullptr;  // guarded by the loop lock
  pa_sample_spec sample_spec_{};
  bool ready_ = false;             // guarded by the loop lock
  bool failure_reported_ = false;  // guarded by the loop lock
  std::thread failure_thread_;     // guarded by the loop lock
};

}  // namespace orlix::audio::pulse
