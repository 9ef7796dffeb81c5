#include "dictation/content_hash.h"

#include "keyboard/content_hash.h"

namespace orlix::dictation {

std::string compute_content_hash(std::string_view raw_text, std::string_view formatted_text,
                                 std::string_view content_type) {
  return keyboard::sha256_of_parts(raw_text, formatted_text, content_type, '\x1F');
}

}  // namespace orlix::dictation
