/*
 * Borrows a pooled connection, prepares the SQL, binds the values and hands the statement to a
 * callback, which either executes it for a changed-row count or steps through it to gather rows.
 * Both public functions share that helper and differ only in the callback.
 */
#include "sync/assets/asset_statements.h"

#include <optional>

namespace orlix::sync::assets {
namespace {

AssetTransferError database_error() { return AssetTransferError(AssetTransferError::Kind::Database); }

// The statement is declared after the connection, so it is destroyed first. What the callback
// returns must therefore not refer to the statement.
template <class Use>
auto with_statement(db::ConnectionPool& db, std::string_view sql, const std::vector<db::SqlValue>& values, Use use)
    -> decltype(use(std::declval<db::Statement&>())) {
  auto conn = db.acquire();
  if (!conn) return database_error();
  auto statement = (*conn)->prepare(sql);
  if (!statement) return database_error();
  // SQL parameters count from 1, so values[0] fills the first question mark.
  for (std::size_t i = 0; i < values.size(); ++i) statement->bind(static_cast<int>(i + 1), values[i]);
  return use(*statement);
}

}  // namespace

Expected<std::int64_t, AssetTransferError> run_asset_statement(db::ConnectionPool& db, std::string_view sql,
                                                               const std::vector<db::SqlValue>& values) {
  return with_statement(db, sql, values, [](db::Statement& statement) -> Expected<std::int64_t, AssetTransferError> {
    auto changed = statement.execute();
    if (!changed) return database_error();
    return *changed;
  });
}

Expected<std::vector<db::Row>, AssetTransferError> query_asset_rows(db::ConnectionPool& db, std::string_view sql,
                                                                    const std::vector<db::SqlValue>& values) {
  return with_statement(db, sql, values,
                        [](db::Statement& statement) -> Expected<std::vector<db::Row>, AssetTransferError> {
                          std::vector<db::Row> rows;
                          for (;;) {
                            // The outer result carries a failure, the inner optional the end of
                            // the rows. A failure midway drops the rows gathered so far.
                            auto row = statement.step();
                            if (!row) return database_error();
                            if (!*row) return rows;
                            rows.push_back(std::move(**row));
                          }
                        });
}

}  // namespace orlix::sync::assets
