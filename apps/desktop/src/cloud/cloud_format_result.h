// The backend's formatting reply: the formatted text, the destination it detected (free text, unlike the
// language model's own formatter), a confidence and optional hints. A missing hints block means no hints; a
// null one refuses the reply. Read from the reply body in one pass.
//   Result<cloud::CloudFormatResult> r = cloud::read_cloud_format_result(body);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::cloud {

struct CloudFormatMetadata {
  std::optional<std::string> recipient;  // when one is clearly present (e-mail or message)
  std::optional<std::string> subject;    // the e-mail subject
  std::optional<std::string> language;   // the output language, as a code or a name
};

struct CloudFormatResult {
  std::string formatted;
  std::string detected_mode;
  float confidence = 0;
  CloudFormatMetadata metadata;
};

// Reads a reply body; fails with the serialization error of the first reading failure.
Result<CloudFormatResult> read_cloud_format_result(std::span<const std::uint8_t> body);

}  // namespace orlix::cloud

namespace orlix::json {

template <>
struct Record<cloud::CloudFormatMetadata> {
  using T = cloud::CloudFormatMetadata;
  static constexpr std::string_view name = "CloudFormatMetadata";
  static constexpr auto fields = std::tuple{
      optional("recipient", &T::recipient),
      optional("subject", &T::subject),
      optional("language", &T::language),
  };
};

template <>
struct Record<cloud::CloudFormatResult> {
  using T = cloud::CloudFormatResult;
  static constexpr std::string_view name = "CloudFormatResult";
  static constexpr auto fields = std::tuple{
      required("formatted", &T::formatted),
      required("detected_mode", &T::detected_mode),
      required("confidence", &T::confidence),
      defaulted("metadata", &T::metadata),
  };
};

}  // namespace orlix::json
