// The template features' work behind the template commands, each on one pooled connection with the repository
// on the state's clock. Templates belong to no account: every operation works on all of them, whoever is signed
// in. Each fails with a TemplateFailure (template_failure.h). Block on the database.
//   auto made = templates::create(state, {.name = "Retro", .icon = "R", .prompt_text = "...", .extract_fields = {}});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "records/template_response.h"
#include "templates/template_failure.h"

namespace orlix::templates {

struct NewTemplate {
  std::string name;
  std::string icon;
  std::string prompt_text;
  std::vector<std::string> extract_fields;
};

// Each given field replaces the stored one; an absent one keeps it.
struct TemplateEdits {
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::string> prompt_text;
  std::optional<std::vector<std::string>> extract_fields;
  std::optional<bool> is_default;
  std::optional<std::int32_t> sort_order;
};

// By sort order, then id.
TemplateResult<std::vector<records::TemplateResponse>> all(const app::AppState& state);
// "Template not found" when absent.
TemplateResult<records::TemplateResponse> find(const app::AppState& state, std::int32_t id);
// Placed last, never the default.
TemplateResult<records::TemplateResponse> create(const app::AppState& state, const NewTemplate& made);
// Making it the default clears every other default; an absent template is NotFound "Template {id} not found".
TemplateResult<records::TemplateResponse> edit(const app::AppState& state, std::int32_t id, const TemplateEdits& edits);
// Built-in templates are refused (a validation error); an absent one is NotFound.
TemplateResult<std::monostate> remove(const app::AppState& state, std::int32_t id);

}  // namespace orlix::templates
