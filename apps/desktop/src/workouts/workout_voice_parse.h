// The sets spoken in a dictated workout log, for the front end to confirm: the backend's extraction when the
// caller is signed in and the privacy settings let the words out, else (and whenever the cloud gives no sets)
// the local workout parser. Nothing is stored.
//   auto sets = parse_workout_voice_sets(*app.state, "3 sets of 10 squats at 60 kg ok", stop);
// Never fails: a failed or unusable extraction is logged and answered with the parser's sets. Blocks on the
// network: call from the blocking pool.
#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "workouts/workout_text_parse.h"
#include "workouts/workout_voice.h"

namespace orlix::workouts {

// The normalised transcript is read up to kWorkoutVoiceMaxChars characters, by the parser and the backend alike.
// Control words alone give [] at once, with no parse and no request. A stop requested on `stop` ends the parse
// at its next pass, and the backend is not asked.
std::vector<ParsedSetResponse> parse_workout_voice_sets(const app::AppState& state, std::string_view transcript,
                                                        std::stop_token stop);

}  // namespace orlix::workouts
