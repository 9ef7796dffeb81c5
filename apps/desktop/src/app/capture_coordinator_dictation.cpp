// The dictation-lifecycle operations of the capture coordinator: each one a single step under its lock.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/capture_coordinator.h"
#include "app/logging.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"
#include "platform/event_sink.h"

namespace orlix::app {
namespace {

// 32 lower-case hexadecimal digits.
std::string compact_id(std::string uuid) {
  std::erase(uuid, '-');
  return uuid;
}

}  // namespace

void emit_dictation_lifecycle(platform::EventSink& events, const DictationLifecycleSnapshot& snapshot) {
  auto payload = json::parse_value(snapshot.to_json());
  auto sent = payload ? events.emit("dictation-lifecycle", *payload) : Status(payload.error());
  if (!sent) {
    log::debug(kAppTarget, "Could not emit dictation lifecycle update (operation_id={}, phase={}, error={})",
               snapshot.operation_id, json::enum_name(snapshot.phase), log::untrusted(sent.error().to_string()));
  }
}

DictationLifecycleSnapshot CaptureCoordinator::begin_dictation_operation(std::uint64_t generation,
                                                                         std::string owner_key,
                                                                         std::uint64_t privacy_generation) {
  MutexLock lock(mu_);
  std::string capture_id = compact_id(operation_ids_.next());
  std::string operation_id = compact_id(operation_ids_.next());
  return DictationLifecycleSnapshot::of(dictation_lifecycle_.begin(
      std::move(capture_id), std::move(operation_id), std::move(owner_key), generation, privacy_generation));
}

std::optional<DictationLifecycleSnapshot> CaptureCoordinator::transition_dictation_lifecycle(
    platform::EventSink& events, std::string_view operation_id, DictationPhase phase) {
  MutexLock lock(mu_);
  auto moved = dictation_lifecycle_.transition(operation_id, phase);
  if (!moved) {
    log::warn(kAppTarget, "Dictation lifecycle transition rejected (operation_id={}, phase={}, error={})",
              operation_id, json::enum_name(phase), moved.error());
    return std::nullopt;
  }
  log::info(kAppTarget,
            "Dictation lifecycle transitioned (operation_id={}, capture_id={}, generation={}, privacy_generation={}, "
            "provider={}, phase={})",
            moved->operation_id, moved->capture_id, moved->generation, moved->privacy_generation,
            moved->provider.value_or("pending"), json::enum_name(moved->phase));
  auto snapshot = DictationLifecycleSnapshot::of(*moved);
  emit_dictation_lifecycle(events, snapshot);
  return snapshot;
}

void CaptureCoordinator::set_dictation_lifecycle_provider(platform::EventSink& events, std::string_view operation_id,
                                                          std::string provider) {
  MutexLock lock(mu_);
  auto bound = dictation_lifecycle_.bind_provider(operation_id, provider);
  if (!bound) {
    log::warn(kAppTarget, "Could not bind dictation provider (operation_id={}, provider={}, error={})", operation_id,
              provider, bound.error());
    return;
  }
  emit_dictation_lifecycle(events, DictationLifecycleSnapshot::of(*bound));
}

std::optional<DictationLifecycleSnapshot> CaptureCoordinator::current_dictation_lifecycle() const {
  MutexLock lock(mu_);
  std::optional<DictationOperation> operation;
  if (recording_session_ && recording_session_->mode == RecordingMode::Dictation) {
    operation = dictation_lifecycle_.operation_for_generation(dictation_generation_.load());
  }
  if (!operation) operation = dictation_lifecycle_.latest();
  if (!operation) return std::nullopt;
  return DictationLifecycleSnapshot::of(*operation);
}

bool CaptureCoordinator::end_dictation_session_if_generation(std::uint64_t generation) {
  std::optional<RecordingSession> session;
  {
    MutexLock lock(mu_);
    if (!recording_session_ || recording_session_->mode != RecordingMode::Dictation ||
        dictation_generation_.load() != generation) {
      return false;
    }
    session = std::exchange(recording_session_, std::nullopt);
  }
  report_ended_session(*session);
  return true;
}

}  // namespace orlix::app
