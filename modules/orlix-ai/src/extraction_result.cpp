/*
 * Parses JSON text into an ExtractionResult and passes a read error on.
 */
#include "orlix/ai/extraction_result.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<ExtractionResult> read_extraction_result(std::string_view text) {
  return json::from_text<ExtractionResult>(text);
}

}  // namespace orlix::ai
