/*
 * Joins three texts into one string and hashes it in a single call; compute_content_hash() merely
 * fixes the separator.
 */
#include "keyboard/content_hash.h"

#include "orlix/sync/digest.h"

namespace orlix::keyboard {

std::string sha256_of_parts(std::string_view first, std::string_view second, std::string_view third,
                            char separator) {
  std::string joined;
  // The extra 2 bytes are the separators: parts of 2, 3 and 4 bytes reserve 11.
  joined.reserve(first.size() + second.size() + third.size() + 2);
  joined.append(first).append(1, separator).append(second).append(1, separator).append(third);
  return sync::sha256_hex(joined);
}

std::string compute_content_hash(std::string_view raw_text, std::string_view formatted_text,
                                 std::string_view content_type) {
  return sha256_of_parts(raw_text, formatted_text, content_type, '\n');
}

}  // namespace orlix::keyboard
