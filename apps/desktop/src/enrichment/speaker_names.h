// Display names for the numbered speakers of a diarized transcript ("Speaker 1: ..."). The user's names live in
// the note's metadata object under "speakerNames" (speaker id -> name), at most 64 ids per note; a speaker id
// is 1 to 6 ASCII digits taken as written ("07" and "7" differ); a name has at most 80 characters and no
// control character.
//   auto edited = with_speaker_name(note.metadata, "2", "Ana");   // the new metadata text, or the message
//   std::string text = meeting::apply_speaker_names(transcript, names);
// Pure functions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "enrichment/enrichment_failure.h"

namespace orlix::enrichment {

inline constexpr std::size_t kMaxSpeakerIdLength = 6;
inline constexpr std::size_t kMaxSpeakerNameLength = 80;
inline constexpr std::size_t kMaxSpeakerNames = 64;

// The trimmed id, or InvalidInput "Speaker id is invalid.".
EnrichmentResult<std::string> checked_speaker_id(std::string_view id);
// The trimmed name (empty: remove the id), or InvalidInput "Speaker name must be 80 characters or fewer." for a
// longer name or one holding a control character (U+0000..U+001F, U+007F..U+009F).
EnrichmentResult<std::string> checked_speaker_name(std::string_view name);

// The metadata text with "speakerNames"[id] set to `name`, or the id removed when `name` is empty. A key held
// twice counts with its last value. Absent metadata, or a text that is not JSON, starts from an empty object
// (so it ends holding only "speakerNames"); a JSON value that
// is not an object, or a "speakerNames" that is not one, is refused, and so is a 65th id (checked before a
// removal, so removing an absent id from a full map fails too); every refusal is InvalidInput. The result is
// compact JSON.
EnrichmentResult<std::string> with_speaker_name(const std::optional<std::string>& metadata, const std::string& id,
                                               const std::string& name);

namespace meeting {

// Rewrites each line "Speaker <label>:<rest>" whose label (untrimmed) is a key of `names` into
// "<name>:<rest>"; every other line, and each line ending ("\n" or "\r\n"), stays as it is.
std::string apply_speaker_names(std::string_view text, const std::map<std::string, std::string>& names);

}  // namespace meeting
}  // namespace orlix::enrichment
