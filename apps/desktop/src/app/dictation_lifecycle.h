// The bookkeeping of dictation operations: each dictation, from its accepted start until its text is
// delivered, cancelled or lost, is one operation with two fresh ids, moved through fixed phases under a strict
// transition table and stamped at every change. Finished operations are forgotten once more than 32 are kept.
//   auto op = lifecycle.begin(capture_id, operation_id, owner_key, generation, privacy_generation);
//   auto moved = lifecycle.transition(op.operation_id, DictationPhase::OpeningTransport);
//   if (!moved) log(moved.error());   // "Invalid dictation lifecycle transition PreparingAudio -> Capturing"
// Not thread-safe: its owner (the capture coordinator) keeps it under its mutex. Nothing is persisted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::platform {
class EventSink;
}

namespace orlix::app {

enum class DictationPhase : std::uint8_t {
  PreparingAudio,
  OpeningTransport,
  Capturing,
  Finalizing,
  Formatting,
  Delivering,
  Completed,  // the four terminal phases
  Cancelled,
  RetryableFailure,
  FatalFailure,
};

// "PreparingAudio", "OpeningTransport", ... as error and log texts name them.
std::string_view message_name(DictationPhase phase);
bool is_terminal(DictationPhase phase);

struct DictationOperation {
  std::string capture_id;
  std::string operation_id;
  std::string owner_key;  // never serialised
  std::optional<std::string> provider;
  std::uint64_t generation = 0;
  std::uint64_t privacy_generation = 0;
  time::Timestamp started_at{};
  time::Timestamp updated_at{};
  DictationPhase phase = DictationPhase::PreparingAudio;
  friend bool operator==(const DictationOperation&, const DictationOperation&) = default;
};

// The operation as the front end sees it: everything but the owner key.
struct DictationLifecycleSnapshot {
  std::string capture_id;
  std::string operation_id;
  std::uint64_t generation = 0;
  std::uint64_t privacy_generation = 0;
  std::optional<std::string> provider;
  DictationPhase phase = DictationPhase::PreparingAudio;
  time::Timestamp started_at{};
  time::Timestamp updated_at{};
  static DictationLifecycleSnapshot of(const DictationOperation& operation);
  // One compact object: "captureId", "operationId", "generation", "privacyGeneration", "provider" (null until
  // bound), "phase", "startedAt", "updatedAt" (RFC 3339 in UTC ending in "Z").
  std::string to_json() const;
  friend bool operator==(const DictationLifecycleSnapshot&, const DictationLifecycleSnapshot&) = default;
};

// Sends "dictation-lifecycle" with the snapshot; a failure is logged at debug ("Could not emit dictation
// lifecycle update") and otherwise ignored.
void emit_dictation_lifecycle(platform::EventSink& events, const DictationLifecycleSnapshot& snapshot);

class DictationLifecycle {
 public:
  static constexpr std::size_t kKeptFinished = 32;

  explicit DictationLifecycle(const time::Clock& clock) : clock_(&clock) {}

  // A new operation in PreparingAudio with no provider, both times now; it becomes the operation of
  // `generation` (replacing an earlier one there, which stays kept). Then old finished operations go.
  DictationOperation begin(std::string capture_id, std::string operation_id, std::string owner_key,
                           std::uint64_t generation, std::uint64_t privacy_generation);
  // The operation moved to `target` (the same phase is accepted and only refreshes the time), or
  // "Unknown dictation operation {}" / "Invalid dictation lifecycle transition {} -> {}".
  Expected<DictationOperation, std::string> transition(std::string_view operation_id, DictationPhase target);
  // The operation with `provider` bound and its time refreshed, or "Unknown dictation operation {}" /
  // "Cannot bind provider after terminal phase {}".
  Expected<DictationOperation, std::string> bind_provider(std::string_view operation_id, std::string provider);

  // The live operation of `generation`; none once it is finished or forgotten.
  std::optional<DictationOperation> operation_for_generation(std::uint64_t generation) const;
  // The operation of the highest generation, the one updated last among equals; finished ones count.
  std::optional<DictationOperation> latest() const;

 private:
  void prune_finished();

  const time::Clock* clock_;
  std::unordered_map<std::string, DictationOperation> operations_;
  std::unordered_map<std::uint64_t, std::string> generations_;  // live operations only
};

}  // namespace orlix::app

namespace orlix::json {

template <>
struct Enum<app::DictationPhase> {
  static constexpr std::string_view names[] = {"preparing_audio", "opening_transport", "capturing",
                                               "finalizing",      "formatting",        "delivering",
                                               "completed",       "cancelled",         "retryable_failure",
                                               "fatal_failure"};
};

}  // namespace orlix::json
