/*
 * Carries out the template operations by handing a callback to one shared helper, which supplies
 * the connection and the repository and passes the callback's result back. Repository errors are
 * sorted into failure kinds on the way out, and stored rows are turned into response records, so
 * callers meet neither database rows nor raw errors. Nothing is kept between calls.
 */
#include "templates/template_edits.h"

#include <utility>

#include "orlix/db/repository/user_templates.h"

namespace orlix::templates {
namespace {

using Kind = TemplateFailureKind;

// Of the two kinds passed, NotFound is for an error that says the row is absent and Store for the
// rest. The edit path depends on this, as it updates without looking the row up first.
TemplateFailure repository_failure(error::Error e) { return failure_of(std::move(e), Kind::NotFound, Kind::Store); }

// `work(conn, repo)` on a pooled connection, with the repository on the state's clock.
template <class Work>
auto with_template_repository(const app::AppState& state, Work work) -> decltype(work(
    std::declval<db::Connection&>(), std::declval<const db::UserTemplateRepository&>())) {
  auto conn = state.db()->acquire();
  // The failure converts to whatever the callback returns, so every callback must return a
  // TemplateResult.
  if (!conn) return TemplateFailure(Kind::Store, conn.error());
  // The repository is a temporary and the connection a local of this helper: both last until the
  // callback returns, so its result must own its data.
  return work(**conn, db::UserTemplateRepository(state.clock()));
}

TemplateResult<records::TemplateResponse> response_outcome(Result<db::user_template::Model> row) {
  if (!row) return repository_failure(row.error());
  return records::templates::template_to_response(std::move(*row));
}

}  // namespace

TemplateResult<std::vector<records::TemplateResponse>> all(const app::AppState& state) {
  // The return type is spelled out because the body returns both failures and a vector, which
  // deduction would reject.
  return with_template_repository(state, [](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> TemplateResult<std::vector<records::TemplateResponse>> {
    auto rows = repo.list(conn);
    if (!rows) return repository_failure(rows.error());
    std::vector<records::TemplateResponse> out;
    out.reserve(rows->size());
    // The loop variable is a non-const reference so that each row can be moved out; an empty table
    // gives an empty list, not a failure.
    for (db::user_template::Model& row : *rows) out.push_back(records::templates::template_to_response(std::move(row)));
    return out;
  });
}

TemplateResult<records::TemplateResponse> find(const app::AppState& state, std::int32_t id) {
  return with_template_repository(state, [id](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> TemplateResult<records::TemplateResponse> {
    auto row = repo.get_by_id(conn, id);
    if (!row) return repository_failure(row.error());
    // Two layers are tested: the outer one says the query failed, the inner one that it ran and
    // matched no row.
    if (!*row) return TemplateFailure(Kind::NotFound, "Template not found");
    return records::templates::template_to_response(std::move(**row));
  });
}

TemplateResult<records::TemplateResponse> create(const app::AppState& state, const NewTemplate& made) {
  return with_template_repository(state, [&made](db::Connection& conn, const db::UserTemplateRepository& repo) {
    return response_outcome(repo.create(conn, {.name = made.name,
                                               .icon = made.icon,
                                               .prompt_text = made.prompt_text,
                                               .extract_fields = records::templates::extract_fields_text(made.extract_fields)}));
  });
}

TemplateResult<records::TemplateResponse> edit(const app::AppState& state, std::int32_t id, const TemplateEdits& edits) {
  db::UserTemplateChanges changes{.name = edits.name,
                                  .icon = edits.icon,
                                  .prompt_text = edits.prompt_text,
                                  .is_default = edits.is_default,
                                  .sort_order = edits.sort_order};
  // Set apart from the other fields because the list is stored as one text. A given but empty list
  // still overwrites the stored one; only an absent list leaves it alone.
  if (edits.extract_fields) changes.extract_fields = records::templates::extract_fields_text(*edits.extract_fields);
  return with_template_repository(state, [&](db::Connection& conn, const db::UserTemplateRepository& repo) {
    return response_outcome(repo.update(conn, id, changes));
  });
}

TemplateResult<std::monostate> remove(const app::AppState& state, std::int32_t id) {
  return with_template_repository(state, [id](db::Connection& conn, const db::UserTemplateRepository& repo)
                                             -> TemplateResult<std::monostate> {
    // The row is read before the delete because only its own flag tells whether it is built in.
    // For an absent id 7 the failure names the id, unlike the plain text a lookup gives.
    auto row = repo.get_by_id(conn, id);
    if (!row) return repository_failure(row.error());
    if (!*row) return TemplateFailure(Kind::NotFound, db::user_template_not_found(id));
    if ((*row)->is_builtin) {
      return TemplateFailure(Kind::BuiltInRefused, error::Error::validation("Cannot delete built-in templates"));
    }
    if (auto removed = repo.remove(conn, id); !removed) return repository_failure(removed.error());
    return std::monostate{};
  });
}

}  // namespace orlix::templates
