// The few values the live path reads out of the service's JSON without typed records, and the grace the stop
// waits before it asks the service to stop recording. A place in a message is a JSON pointer resolved through
// objects only; a place that is missing or holds another type than wanted counts as not found. Nothing here
// fails: what cannot be found is absent. Pure apart from the environment read; safe on any thread.
//   std::optional<std::string> text = gladia::extract_post_final_transcript_text(message);
//   std::chrono::milliseconds grace = gladia::resolve_live_stop_grace_delay();
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/json/value.h"

namespace orlix::stt::gladia {

// The text of a "post_final_transcript" message: "/data/transcription/full_transcript", else
// "/data/transcription/text" (each a string not blank once trimmed, returned trimmed), else the trimmed, non-blank
// "text" strings of the objects in the array "/data/transcription/utterances" joined by one space.
std::optional<std::string> extract_post_final_transcript_text(const json::Value& message);

// The final text of a live job as its HTTP reply holds it: the value at "/result/transcription", else the one at
// "/transcription", each read as the transcription object of a post-final message.
std::optional<std::string> extract_live_job_final_text(const json::Value& reply);

// The value of GLADIA_LIVE_STOP_GRACE_MS read now: a decimal count of milliseconds, white space around it and a
// single leading "+" allowed, at most 2000 (0 means no wait); 300 ms when unset, not UTF-8 or not such a count.
std::chrono::milliseconds resolve_live_stop_grace_delay();
// The same rule applied to a given value; nullopt stands for an unset variable.
std::chrono::milliseconds live_stop_grace_from_text(std::optional<std::string_view> value);

}  // namespace orlix::stt::gladia
