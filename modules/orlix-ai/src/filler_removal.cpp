/*
 * Strips spoken fillers with a fixed pattern and then mends the spacing they leave behind. The
 * order matters: "So um , yes" first becomes "So  , yes", and the punctuation step then gives "So,
 * yes".
 */
#include "orlix/ai/filler_removal.h"

#include "orlix/core/regex.h"
#include "orlix/core/white_space.h"

namespace orlix::ai::processor {
namespace {

const text::Regex& fillers() {
  static const auto regex =
      text::Regex::compile(R"((?i)\b(um+|uh+|erm+|ah+|hmm+|mm+|uhm+|euh+|bah+|ben|you know|i mean|tu vois|tu sais)\b)")
          .value();
  return regex;
}

const text::Regex& space_before_punctuation() {
  static const auto regex = text::Regex::compile(R"(\s+([,.;!?]))").value();
  return regex;
}

const text::Regex& white_space_run() {
  static const auto regex = text::Regex::compile(R"(\s{2,})").value();
  return regex;
}

}  // namespace

std::string remove_fillers_local(std::string_view text) {
  std::string result = fillers().replace_all(text, "");
  result = space_before_punctuation().replace_all(
      result, [](const text::RegexMatch& m) { return std::string(*m.group(1)); });
  // Line breaks are white space too, so a blank line between paragraphs also shrinks to one space.
  result = white_space_run().replace_all(result, " ");
  return std::string(text::trim_white_space(result));
}

}  // namespace orlix::ai::processor
