/*
 * Maps an extraction source to its fixed label; Heuristic shares the final return with values
 * outside the enum.
 */
#include "records/core_extraction.h"

namespace orlix::records {

std::string_view source_label(CoreExtractionSource source) {
  switch (source) {
    case CoreExtractionSource::Cloud:
      return "cloud";
    case CoreExtractionSource::Local:
      return "local";
    case CoreExtractionSource::Heuristic:
      break;
  }
  return "heuristic";
}

}  // namespace orlix::records
