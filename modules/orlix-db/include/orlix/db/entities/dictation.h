// The `dictations` table: the history of keyboard dictations, raw and formatted, with what the formatting
// step found and where the text went. The columns after `created_at` came later and are absent on older rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::db {

// What a dictated text is: the formatting step chooses one.
enum class ContentType { Note, Email, Sms, Code, Command, Other };
inline constexpr auto kContentTypeTexts = enum_table<ContentType>("ContentType", {{ContentType::Note, "note"},
                                                                                  {ContentType::Email, "email"},
                                                                                  {ContentType::Sms, "sms"},
                                                                                  {ContentType::Code, "code"},
                                                                                  {ContentType::Command, "command"},
                                                                                  {ContentType::Other, "other"}});
constexpr const auto& enum_texts(ContentType) { return kContentTypeTexts; }

// The lenient reading of the content-type name that the formatting step produced: compared after
// lowercasing, not trimmed; "message" means Sms and "terminal" Command; anything else is Other. Never fails.
// Stored texts are read strictly through the mapping instead.
ContentType content_type_from_string(std::string_view name);

namespace dictation {

struct Model {
  std::int64_t id = 0;
  std::string raw_text;
  std::string formatted_text;
  ContentType content_type = ContentType::Note;
  float confidence = 0.0F;
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  time::Timestamp created_at;
  std::optional<std::string> content_hash;  // hexadecimal digest by which a repeated save is recognised
  std::optional<std::string> source_app;
  std::optional<std::string> source_bundle_id;
  std::optional<std::string> pipeline_version;
  std::optional<std::string> rules_applied;
  std::optional<std::string> model;
  std::optional<std::string> owner_key;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "dictations",
    key("id", &Model::id),
    field("raw_text", &Model::raw_text),
    field("formatted_text", &Model::formatted_text),
    field("content_type", &Model::content_type),
    field("confidence", &Model::confidence),
    field("recipient", &Model::recipient),
    field("subject", &Model::subject),
    field("language", &Model::language),
    field("created_at", &Model::created_at),
    field("content_hash", &Model::content_hash),
    field("source_app", &Model::source_app),
    field("source_bundle_id", &Model::source_bundle_id),
    field("pipeline_version", &Model::pipeline_version),
    field("rules_applied", &Model::rules_applied),
    field("model", &Model::model),
    field("owner_key", &Model::owner_key),
};

}  // namespace dictation
}  // namespace orlix::db
