/*
 * Keeps dictation operations in a map by id, with a second map from generation to operation id. An
 * operation is filed in both when it begins, and each later phase change is checked against a
 * fixed table. Reaching a terminal phase drops the generation entry and prunes old finished
 * operations. Callers receive copies, so what they hold does not change when the maps do.
 */
#include "app/dictation_lifecycle.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "orlix/json/writer.h"

namespace orlix::app {
namespace {

// The moves to a live phase or to Completed; every live phase may also end as Cancelled or a failure.
bool allowed(DictationPhase from, DictationPhase to) {
  using P = DictationPhase;
  // Live phases only move forward, and Completed is reached from Delivering alone. The shortcuts
  // to Finalizing let a dictation end before it ever captured: PreparingAudio -> Finalizing
  // passes, but PreparingAudio -> Capturing does not. Terminal phases fall to the default and lead
  // nowhere.
  switch (from) {
    case P::PreparingAudio: return to == P::OpeningTransport || to == P::Finalizing;
    case P::OpeningTransport: return to == P::Capturing || to == P::Finalizing;
    case P::Capturing: return to == P::Finalizing;
    case P::Finalizing: return to == P::Formatting;
    case P::Formatting: return to == P::Delivering;
    case P::Delivering: return to == P::Completed;
    default: return false;
  }
}

bool is_failure_or_cancel(DictationPhase phase) {
  return phase == DictationPhase::Cancelled || phase == DictationPhase::RetryableFailure ||
         phase == DictationPhase::FatalFailure;
}

std::string unknown_operation(std::string_view operation_id) {
  return fmt::format("Unknown dictation operation {}", operation_id);
}

}  // namespace

std::string_view message_name(DictationPhase phase) {
  // Indexed by the enumerator's value, so the order must match DictationPhase, and a new phase
  // needs its name at the same position. The snake_case names for JSON are a separate table with
  // the same rule.
  static constexpr std::string_view kNames[] = {"PreparingAudio", "OpeningTransport", "Capturing",  "Finalizing",
                                                "Formatting",     "Delivering",       "Completed",  "Cancelled",
                                                "RetryableFailure", "FatalFailure"};
  return kNames[static_cast<std::size_t>(phase)];
}

// Relies on the enum listing its live phases first: Completed and whatever follows count as
// terminal, so a new live phase must go before it.
bool is_terminal(DictationPhase phase) { return phase >= DictationPhase::Completed; }

DictationLifecycleSnapshot DictationLifecycleSnapshot::of(const DictationOperation& operation) {
  return {.capture_id = operation.capture_id,
          .operation_id = operation.operation_id,
          .generation = operation.generation,
          .privacy_generation = operation.privacy_generation,
          .provider = operation.provider,
          .phase = operation.phase,
          .started_at = operation.started_at,
          .updated_at = operation.updated_at};
}

std::string DictationLifecycleSnapshot::to_json() const {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("captureId", capture_id);
  object.field_str("operationId", operation_id);
  object.field_u64("generation", generation);
  object.field_u64("privacyGeneration", privacy_generation);
  object.field_opt_string("provider", provider);
  object.field_str("phase", json::enum_name(phase));
  object.field_str("startedAt", time::format_timestamp(started_at, time::UtcDesignator::Z));
  object.field_str("updatedAt", time::format_timestamp(updated_at, time::UtcDesignator::Z));
  object.close();
  return out;
}

DictationOperation DictationLifecycle::begin(std::string capture_id, std::string operation_id, std::string owner_key,
                                             std::uint64_t generation, std::uint64_t privacy_generation) {
  const auto now = clock_->now();
  DictationOperation operation{.capture_id = std::move(capture_id),
                               .operation_id = operation_id,
                               .owner_key = std::move(owner_key),
                               .generation = generation,
                               .privacy_generation = privacy_generation,
                               .started_at = now,
                               .updated_at = now};
  // An id already in the map is overwritten. The id was copied into the operation rather than
  // moved, because it is still needed as the key here and as the value in the generation map.
  operations_[operation_id] = operation;
  generations_[generation] = operation_id;
  prune_finished();
  return operation;
}

Expected<DictationOperation, std::string> DictationLifecycle::transition(std::string_view operation_id,
                                                                         DictationPhase target) {
  const auto found = operations_.find(std::string(operation_id));
  if (found == operations_.end()) return unknown_operation(operation_id);
  auto& operation = found->second;
  // Repeating the current phase passes even when it is terminal, so Completed -> Completed
  // succeeds and renews the time, while Completed -> Cancelled is refused. A live phase may turn
  // into Cancelled or a failure at any point; other targets need the table's consent.
  if (target != operation.phase &&
      (is_terminal(operation.phase) || !(is_failure_or_cancel(target) || allowed(operation.phase, target)))) {
    return fmt::format("Invalid dictation lifecycle transition {} -> {}", message_name(operation.phase),
                       message_name(target));
  }
  operation.phase = target;
  operation.updated_at = clock_->now();
  // Copied before pruning, which erases entries of operations_ and could leave the reference
  // dangling.
  DictationOperation moved = operation;
  if (is_terminal(target)) {
    generations_.erase(moved.generation);
    prune_finished();
  }
  return moved;
}

Expected<DictationOperation, std::string> DictationLifecycle::bind_provider(std::string_view operation_id,
                                                                            std::string provider) {
  const auto found = operations_.find(std::string(operation_id));
  if (found == operations_.end()) return unknown_operation(operation_id);
  auto& operation = found->second;
  if (is_terminal(operation.phase)) {
    return fmt::format("Cannot bind provider after terminal phase {}", message_name(operation.phase));
  }
  operation.provider = std::move(provider);
  operation.updated_at = clock_->now();
  return operation;
}

std::optional<DictationOperation> DictationLifecycle::operation_for_generation(std::uint64_t generation) const {
  const auto entry = generations_.find(generation);
  if (entry == generations_.end()) return std::nullopt;
  const auto operation = operations_.find(entry->second);
  if (operation == operations_.end()) return std::nullopt;
  return operation->second;
}

std::optional<DictationOperation> DictationLifecycle::latest() const {
  const DictationOperation* best = nullptr;
  for (const auto& [id, operation] : operations_) {
    // Generation outranks time: generation 7 updated at 10:00 beats generation 6 updated at 10:05.
    // When both are equal the first one met stays, and the map's order is unspecified.
    if (!best || std::tie(operation.generation, operation.updated_at) > std::tie(best->generation, best->updated_at)) {
      best = &operation;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

void DictationLifecycle::prune_finished() {
  std::vector<std::pair<time::Timestamp, std::string>> finished;
  for (const auto& [id, operation] : operations_) {
    if (is_terminal(operation.phase)) finished.emplace_back(operation.updated_at, id);
  }
  if (finished.size() <= kKeptFinished) return;
  std::stable_sort(finished.begin(), finished.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The list is sorted oldest first, so the front goes: with 35 finished, the three with the
  // earliest updated_at are erased and 32 remain. Live operations are not collected above and so
  // never pruned.
  for (std::size_t i = 0; i < finished.size() - kKeptFinished; ++i) operations_.erase(finished[i].second);
}

}  // namespace orlix::app
