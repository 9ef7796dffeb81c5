/*
 * Races one formatting call against the budget on the state's steady clock, with the runtime's
 * stop token as the second way to end the wait.
 */
#include "dictation/bounded_formatting.h"

#include <utility>

#include "app/bounded_wait.h"

namespace orlix::dictation {

std::optional<FormatCallResult> format_dictation_within(const app::AppHandle& app,
                                                        const DictationFormatRequest& request,
                                                        std::chrono::seconds budget) {
  return app::run_within_or_stop<FormatCallResult>(
      app.runtime, app.state->steady_clock(), budget, app.runtime.stop_token(),
      [&app, transcript = std::string(request.transcript), run_id = std::string(request.run_id),
       request](std::stop_token stop) {
        // The copied request still refers to the caller's texts, so both are pointed at the
        // strings the lambda owns before the formatter runs.
        DictationFormatRequest owned = request;
        owned.transcript = transcript;
        owned.run_id = run_id;
        return format_dictation_text(app, owned, std::move(stop));
      });
}

}  // namespace orlix::dictation
