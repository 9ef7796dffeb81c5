// Keyword tests and word parsers of the capture pipeline: does a transcript ask for a list or a project
// operation, and which list type does a word name (project status and health words are read as the project
// commands read them, records/project_records.h). Words are compared on the fully lower-cased text;
// "contains" is a plain substring test ("add" is found in "address"), "equals" compares the whole lower-cased
// text without trimming.
//   if (looks_like_list_command(transcript)) ... parse_list_type(args.list_type) ...
// Pure; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/entities/list.h"
#include "orlix/db/entities/project.h"
#include "records/project_records.h"

namespace orlix::enrichment {

// Contains a list word ("list", "add", "courses", "todo", "done", "supprime", ... in French or English).
bool looks_like_list_command(std::string_view transcript);
// Contains "projet" or "project" and also a project verb ("nouveau", "create", "archive", "on hold", ...).
bool looks_like_project_command(std::string_view transcript);
// Shopping, reading, exercises or ideas when the word equals one of theirs; general otherwise (absent too).
db::ListType parse_list_type(const std::optional<std::string>& word);
}  // namespace orlix::enrichment
