// The live preview shown while a session is transcribed: the committed text followed by the partial text the
// provider is still revising, cut to its last 4000 characters so that a long dictation stays cheap to send.
//   compose_preview("hello", "hello world") -> "hello world"   (the partial already repeats the committed text)
//   compose_preview("hello", "world")       -> "hello world"
// Characters are Unicode scalar values; both texts are trimmed of white space first. Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlix::live_transcript {

inline constexpr std::size_t kMaxPreviewChars = 4000;

// At most kMaxPreviewChars characters; the partial text is kept whole whenever it fits.
std::string compose_preview(std::string_view committed, std::string_view partial);

}  // namespace orlix::live_transcript
