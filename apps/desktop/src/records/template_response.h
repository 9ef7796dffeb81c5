// A note template as the UI receives it: its fields to extract as a list (the stored JSON text parsed), without
// its dates.
//   auto reply = templates::template_to_response(std::move(row));
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/db/entities/user_template.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct TemplateResponse {
  std::int32_t id = 0;
  std::string name;
  std::string icon;
  std::string prompt_text;
  std::vector<std::string> extract_fields;
  bool is_builtin = false;
  bool is_default = false;
  std::int32_t sort_order = 0;
};

namespace templates {

// Never fails: a stored field list that is not a JSON array of strings (with nothing but JSON white space
// around it) reads as an empty list.
TemplateResponse template_to_response(db::user_template::Model row);

// The stored form of a field list: its compact JSON array text.
std::string extract_fields_text(const std::vector<std::string>& fields);

}  // namespace templates
}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::TemplateResponse> {
  using T = records::TemplateResponse;
  static constexpr std::string_view name = "TemplateResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("icon", &T::icon),
      required("promptText", &T::prompt_text),
      required("extractFields", &T::extract_fields),
      required("isBuiltin", &T::is_builtin),
      required("isDefault", &T::is_default),
      required("sortOrder", &T::sort_order),
  };
};

}  // namespace orlix::json
