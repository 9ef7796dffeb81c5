// The prompt texts compiled in from modules/orlix-ai/prompts/, byte for byte; one constant per file, named
// after the file.
#pragma once

#include <string_view>

namespace orlix::ai::embedded {

extern const std::string_view extract_prompt;
extern const std::string_view extract_response_schema;
extern const std::string_view keyboard_format_prompt;
extern const std::string_view list_operations_prompt;
extern const std::string_view project_operations_prompt;
extern const std::string_view ask_mode_prompt;
extern const std::string_view keyboard_polish_prompt;
extern const std::string_view meeting_generic;
extern const std::string_view meeting_one_on_one;
extern const std::string_view meeting_standup;
extern const std::string_view meeting_discovery;
extern const std::string_view meeting_weekly;
extern const std::string_view meeting_retrospective;
extern const std::string_view meeting_brainstorm;
extern const std::string_view meeting_lecture;

}  // namespace orlix::ai::embedded
