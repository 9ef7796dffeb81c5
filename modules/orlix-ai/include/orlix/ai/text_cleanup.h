// Strips the artefact lines a language model sometimes appends below a formatted text: a tags line, a
// content-type line, a confidence line, an empty subject. Only a run of such lines at the very end goes; the
// text above it is returned untouched.
//   strip_trailing_analytics_lines("Call Anna.\n\nTags: work\nConfidence: 92%") -> "Call Anna."
// Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::ai::text_cleanup {

// The text without its trailing artefact lines, trimmed; the text unchanged when its last line is blank or is
// content. When nothing but artefact and blank lines remain, the whole text trimmed.
std::string strip_trailing_analytics_lines(std::string_view text);

// Whether one line reads as an artefact line ("Tags: a, b", "- content_type: note", "Subject: N/A",
// "Language: fr-CA", "Confidence: 0.9"). Letters are compared in ASCII lower case.
bool is_trailing_analytics_line(std::string_view line);

// A code of two lower-case ASCII letters, optionally followed by "-" and two ASCII letters ("fr", "en-us").
bool is_language_code_value(std::string_view value);

// A floating-point number, optionally followed by "%" signs ("0.92", "92%", "9.2e-1", "nan").
bool is_confidence_value(std::string_view value);

}  // namespace orlix::ai::text_cleanup
