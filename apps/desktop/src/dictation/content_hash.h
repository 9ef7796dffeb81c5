// The content hash of an automatic dictation-history entry: the SHA-256 digest of the raw text, the byte 0x1F,
// the formatted text, 0x1F and the content type, as 64 lower-case hexadecimal digits. The unit separator keeps
// the parts apart, so moving a letter from one part to the next changes the hash; it also differs from the
// save_dictation command's line-feed hash, so the two writers never take each other's rows for repeats. Pure.
#pragma once

#include <string>
#include <string_view>

namespace orlix::dictation {

std::string compute_content_hash(std::string_view raw_text, std::string_view formatted_text,
                                 std::string_view content_type);

}  // namespace orlix::dictation
