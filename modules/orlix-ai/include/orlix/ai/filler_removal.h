// Local filler-word removal for English and French dictation ("um", "euh", "you know", "tu vois", ...), with
// the spacing the deletions leave repaired. Needs no model; used before formatting when the user enabled the
// "remove_fillers" rule and on every meeting transcript before it is cleaned up.
//   remove_fillers_local("Um, I mean the   report is , uh, ready") -> ", the report is,, ready"
// Pure function; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::ai::processor {

// Deletes every filler (whole words, any letter case; so the first name "Ben" goes too), removes white space
// before , . ; ! ?, collapses every run of two or more white-space characters (line breaks included) to one
// space, and trims both ends.
std::string remove_fillers_local(std::string_view text);

}  // namespace orlix::ai::processor
