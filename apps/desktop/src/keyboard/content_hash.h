// The content hash by which the dictation history recognises a repeated save: the SHA-256 digest of three texts
// (raw text, formatted text, content type) joined by a one-byte separator, as 64 lower-case hexadecimal digits.
// The texts are hashed as their bytes, untrimmed. Pure; safe on any thread.
//   keyboard::compute_content_hash("hi", "Hi.", "note");   // the save_dictation command's hash
#pragma once

#include <string>
#include <string_view>

namespace orlix::keyboard {

// The digest of `first`, `separator`, `second`, `separator`, `third`.
std::string sha256_of_parts(std::string_view first, std::string_view second, std::string_view third,
                            char separator);

// The parts joined by line feeds.
std::string compute_content_hash(std::string_view raw_text, std::string_view formatted_text,
                                 std::string_view content_type);

}  // namespace orlix::keyboard
