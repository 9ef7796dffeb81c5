#include "records/template_response.h"

#include <utility>

#include "orlix/json/convert.h"

namespace orlix::records::templates {

TemplateResponse template_to_response(db::user_template::Model row) {
  auto fields = json::from_text<std::vector<std::string>>(row.extract_fields);
  return TemplateResponse{
      .id = row.id,
      .name = std::move(row.name),
      .icon = std::move(row.icon),
      .prompt_text = std::move(row.prompt_text),
      .extract_fields = fields ? std::move(*fields) : std::vector<std::string>(),
      .is_builtin = row.is_builtin,
      .is_default = row.is_default,
      .sort_order = row.sort_order,
  };
}

std::string extract_fields_text(const std::vector<std::string>& fields) { return json::to_text(fields); }

}  // namespace orlix::records::templates
