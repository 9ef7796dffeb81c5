/*
 * Shapes transcript text for storage, by replacing it whole or by cutting a title from its first
 * line.
 */
#include "records/capture_text.h"

#include "orlix/core/utf8.h"

namespace orlix::records {

std::string redact_if_needed(std::string_view text, bool redact) {
  return redact ? std::string(kRedactedText) : std::string(text);
}

std::string capture_title(std::string_view transcript) {
  std::string_view line = transcript.substr(0, transcript.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t pos = 0;
  // Steps over whole UTF-8 characters, so the cut does not split one: "é" counts once though it
  // takes two bytes.
  for (std::size_t count = 0; count < kCaptureTitleChars && pos < line.size(); ++count) (void)text::utf8::next(line, pos);
  return std::string(line.substr(0, pos));
}

}  // namespace orlix::records
