#include "templates/template_edits.h"

#include <utility>

#include "orlix/db/repository/user_templates.h"

namespace orlix::templates {
namespace {

// `work(conn, repo)` on a pooled connection, with the repository on the state's clock.
template <class Work>
auto with_template_repository(const app::AppState& state, Work work) -> decltype(work(
    std::declval<db::Connection&>(), std::declval<const db::UserTemplateRepository&>())) {
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return work(**conn, db::UserTemplateRepository(state.clock()));
}

records::Outcome<records::TemplateResponse> response_outcome(Result<db::user_template::Model> row) {
  if (!row) return row.error();
  return records::templates::template_to_response(std::move(*row));
}

}  // namespace

records::Outcome<std::vector<records::TemplateResponse>> all(const app::AppState& state) {
  return with_template_repository(state, [](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> records::Outcome<std::vector<records::TemplateResponse>> {
    auto rows = repo.list(conn);
    if (!rows) return rows.error();
    std::vector<records::TemplateResponse> out;
    out.reserve(rows->size());
    for (db::user_template::Model& row : *rows) out.push_back(records::templates::template_to_response(std::move(row)));
    return out;
  });
}

records::Outcome<records::TemplateResponse> find(const app::AppState& state, std::int32_t id) {
  return with_template_repository(state, [id](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> records::Outcome<records::TemplateResponse> {
    auto row = repo.get_by_id(conn, id);
    if (!row) return row.error();
    if (!*row) return records::CommandError("Template not found");
    return records::templates::template_to_response(std::move(**row));
  });
}

records::Outcome<records::TemplateResponse> create(const app::AppState& state, const NewTemplate& made) {
  return with_template_repository(state, [&made](db::Connection& conn, const db::UserTemplateRepository& repo) {
    return response_outcome(repo.create(conn, {.name = made.name,
                                               .icon = made.icon,
                                               .prompt_text = made.prompt_text,
                                               .extract_fields = records::templates::extract_fields_text(made.extract_fields)}));
  });
}

records::Outcome<records::TemplateResponse> edit(const app::AppState& state, std::int32_t id, const TemplateEdits& edits) {
  db::UserTemplateChanges changes{.name = edits.name,
                                  .icon = edits.icon,
                                  .prompt_text = edits.prompt_text,
                                  .is_default = edits.is_default,
                                  .sort_order = edits.sort_order};
  if (edits.extract_fields) changes.extract_fields = records::templates::extract_fields_text(*edits.extract_fields);
  return with_template_repository(state, [&](db::Connection& conn, const db::UserTemplateRepository& repo) {
    return response_outcome(repo.update(conn, id, changes));
  });
}

records::Outcome<std::monostate> remove(const app::AppState& state, std::int32_t id) {
  return with_template_repository(state, [id](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> records::Outcome<std::monostate> {
    auto row = repo.get_by_id(conn, id);
    if (!row) return row.error();
    if (!*row) return db::user_template_not_found(id);
    if ((*row)->is_builtin) return error::Error::validation("Cannot delete built-in templates");
    if (auto removed = repo.remove(conn, id); !removed) return removed.error();
    return std::monostate{};
  });
}

}  // namespace orlix::templates
