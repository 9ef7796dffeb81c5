// The dictation history as the front end receives it: one DictationEntry per stored dictation (its content hash
// and owner key stay in the core), and the applications dictated into, each with how often. Members are written
// in declared order, absent ones as null, a confidence that is not finite as null.
//   auto entry = commands::dictation_entry_from(row);   // json::to_text(entry)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/db/entities/dictation.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct DictationEntry {
  std::int64_t id = 0;
  std::string raw_text;
  std::string formatted_text;
  std::string content_type;  // "note", "email", "sms", "code", "command" or "other"
  float confidence = 0.0F;
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  std::string created_at;  // RFC 3339 in UTC with "+00:00"
  std::optional<std::string> source_app;
  std::optional<std::string> source_bundle_id;
  std::optional<std::string> pipeline_version;
  std::optional<std::string> rules_applied;  // the stored JSON array text, passed on unparsed
  std::optional<std::string> model;
  friend bool operator==(const DictationEntry&, const DictationEntry&) = default;
};

DictationEntry dictation_entry_from(const db::dictation::Model& row);

struct DictationAppSummary {
  std::string name;
  std::optional<std::string> bundle_id;
  std::uint64_t count = 0;
  friend bool operator==(const DictationAppSummary&, const DictationAppSummary&) = default;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::DictationEntry> {
  using T = records::DictationEntry;
  static constexpr std::string_view name = "DictationEntry";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("rawText", &T::raw_text),
      required("formattedText", &T::formatted_text),
      required("contentType", &T::content_type),
      required("confidence", &T::confidence),
      optional("recipient", &T::recipient),
      optional("subject", &T::subject),
      optional("language", &T::language),
      required("createdAt", &T::created_at),
      optional("sourceApp", &T::source_app),
      optional("sourceBundleId", &T::source_bundle_id),
      optional("pipelineVersion", &T::pipeline_version),
      optional("rulesApplied", &T::rules_applied),
      optional("model", &T::model)};
};

template <>
struct Record<records::DictationAppSummary> {
  using T = records::DictationAppSummary;
  static constexpr std::string_view name = "DictationAppSummary";
  static constexpr auto fields =
      std::tuple{required("name", &T::name), optional("bundleId", &T::bundle_id), required("count", &T::count)};
};

}  // namespace orlix::json
