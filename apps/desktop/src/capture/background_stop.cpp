#include "capture/background_stop.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "app/logging.h"
#include "capture/capture_stop.h"
#include "orlix/core/log.h"

namespace orlix::capture {
namespace {

constexpr std::string_view kStoppedUnexpectedly = "Background recording task stopped unexpectedly";

// The one handoff of a background stop. Lives with the stop's task: a task dropped unrun hands over the
// unexpected end as it goes.
class Handoff {
 public:
  Handoff(NoteHandoff deliver, time::SteadyClock& clock)
      : deliver_(std::move(deliver)), clock_(clock), started_(clock.now()) {}
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  ~Handoff() {
    if (deliver_) hand_over(Failure(CaptureFailureKind::Failed, std::string(kStoppedUnexpectedly)));
  }

  // The stop's signal: the note is stored and announced.
  void note_stored(std::int64_t note_id) {
    if (!deliver_) return;
    log::info(app::kAppTarget,
              "Recording handoff completed after durable audio save note_id={} durability_wait_ms={}", note_id,
              std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started_).count());
    hand_over(note_id);
  }

  // The stop's end: handed over only when the signal did not come.
  void stop_ended(const CaptureResult<CaptureResultResponse>& result) {
    if (!deliver_) return;
    if (!result) return hand_over(result.error());
    note_stored(result->note_id);
  }

 private:
  void hand_over(CaptureResult<std::int64_t> note) { std::exchange(deliver_, nullptr)(std::move(note)); }

  NoteHandoff deliver_;  // empty once handed over
  time::SteadyClock& clock_;
  time::SteadyClock::time_point started_;
};

}  // namespace

void stop_capture_in_background(const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
                                NoteHandoff handoff) {
  auto shared = std::make_shared<Handoff>(std::move(handoff), app.state->steady_clock());
  const app::AppHandle* handle = &app;
  // A thread of its own: the caller is often a task of the blocking pool, and the stop's own work must never
  // wait for a free thread of that pool.
  app.runtime.spawn_dedicated([handle, note_type_override, shared = std::move(shared)] {
    Handoff* const note = shared.get();
    note->stop_ended(stop_and_transcribe_owned_with_note_signal(
        *handle, note_type_override, [note](std::int64_t note_id) { note->note_stored(note_id); }));
  });
}

}  // namespace orlix::capture
