/*
 * Turns PulseAudio's callback-style introspection into blocking calls. Each query gets the context
 * under the caller's lock, puts an answer struct on its own stack, starts the operation with that
 * struct as userdata and waits. The callback fills the struct and signals the waiters. A failed
 * wait becomes an error, while an operation that ends without an entry is a normal, empty answer.
 */
#include "platform/linux/pulse_server_queries.h"

#include <pulse/introspect.h>

#include <fmt/format.h>

namespace orlix::audio::pulse {
namespace {

// Takes the text from last_error() at the moment of the call, so it belongs directly after the
// failed wait.
error::Error lost(PulseConnection& connection) {
  return error::Error::audio_device_unavailable(
      fmt::format("device not available: the sound server stopped answering: {}", connection.last_error()));
}

struct SourceAnswer {
  PulseConnection* connection;
  std::vector<SourceSnapshot> sources;
};

// PulseAudio calls this once per source and then once more with eol set, positive at the end and
// negative on failure. Three sources therefore give three entries and one signal. That last call
// carries no entry, so it must return before info is read.
void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* answer = static_cast<SourceAnswer*>(userdata);
  if (eol != 0 || info == nullptr) {
    answer->connection->signal_waiters();
    return;
  }
  // PulseAudio owns these strings and they are valid just during the callback, hence the copies
  // into std::string.
  answer->sources.push_back({info->name != nullptr ? info->name : "",
                             info->description != nullptr ? info->description : "", info->sample_spec,
                             info->monitor_of_sink != PA_INVALID_INDEX});
}

struct ServerAnswer {
  PulseConnection* connection;
  ServerDefaults defaults;
};

// Server information comes in a single call with no end marker, so this signals each time; a null
// info leaves both names empty.
void on_server(pa_context*, const pa_server_info* info, void* userdata) {
  auto* answer = static_cast<ServerAnswer*>(userdata);
  if (info != nullptr) {
    answer->defaults.default_source = info->default_source_name != nullptr ? info->default_source_name : "";
    answer->defaults.default_sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
  }
  answer->connection->signal_waiters();
}

struct SinkAnswer {
  PulseConnection* connection;
  std::optional<std::string> monitor;
};

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* answer = static_cast<SinkAnswer*>(userdata);
  if (eol != 0 || info == nullptr) {
    answer->connection->signal_waiters();
    return;
  }
  // An empty name counts as no monitor, so the optional never holds an empty string.
  if (info->monitor_source_name != nullptr && *info->monitor_source_name != '\0') {
    answer->monitor = info->monitor_source_name;
  }
}

}  // namespace

Result<std::vector<SourceSnapshot>> list_sources(PulseConnection& connection, PulseConnection::Lock& lock) {
  auto context = connection.context(lock);
  if (!context) return context.error();
  // The callback writes through this address, so the struct has to outlive the operation.
  SourceAnswer answer{&connection, {}};
  if (!connection.wait(lock, pa_context_get_source_info_list(*context, on_source, &answer))) return lost(connection);
  return std::move(answer.sources);
}

Result<std::optional<SourceSnapshot>> find_source(PulseConnection& connection, PulseConnection::Lock& lock,
                                                 const std::string& name) {
  auto context = connection.context(lock);
  if (!context) return context.error();
  SourceAnswer answer{&connection, {}};
  // An unknown name ends the operation normally with an error code and no entry.
  if (!connection.wait(lock, pa_context_get_source_info_by_name(*context, name.c_str(), on_source, &answer))) {
    return lost(connection);
  }
  if (answer.sources.empty()) return std::optional<SourceSnapshot>();
  return std::optional<SourceSnapshot>(std::move(answer.sources.front()));
}

Result<ServerDefaults> server_defaults(PulseConnection& connection, PulseConnection::Lock& lock) {
  auto context = connection.context(lock);
  if (!context) return context.error();
  ServerAnswer answer{&connection, {}};
  if (!connection.wait(lock, pa_context_get_server_info(*context, on_server, &answer))) return lost(connection);
  return std::move(answer.defaults);
}

Result<std::optional<std::string>> sink_monitor(PulseConnection& connection, PulseConnection::Lock& lock,
                                               const std::string& sink) {
  auto context = connection.context(lock);
  if (!context) return context.error();
  SinkAnswer answer{&connection, {}};
  if (!connection.wait(lock, pa_context_get_sink_info_by_name(*context, sink.c_str(), on_sink, &answer))) {
    return lost(connection);
  }
  return std::move(answer.monitor);
}

}  // namespace orlix::audio::pulse
