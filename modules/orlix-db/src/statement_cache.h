// The compiled statements each open connection keeps between uses, keyed by their exact SQL text, so that a
// text run again and again is compiled once per connection. A kept statement is reset and has its bindings
// cleared before it is kept: it holds no read of the file open and carries nothing of its last use into
// the next. At most kKeptPerConnection are kept per connection; the one given back longest ago goes first.
// Statements compiled with sqlite3_prepare_v2 recompile themselves when the schema changes, so a kept one
// never runs against a schema it was not compiled for.
// The statements are found through the connection's handle, which is all a statement knows of it. Safe from
// any thread; a connection and its statements are still used by one thread at a time.
#pragma once

#include <cstddef>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orlix::db::statement_cache {

inline constexpr std::size_t kKeptPerConnection = 64;

// Starts keeping statements for the connection `db`.
void start(sqlite3* db);
// Finalizes the statements kept for `db` and keeps no more; one in use at that moment is finalized when it
// is released. Called before the connection closes.
void stop(sqlite3* db);
// A kept statement of `sql`, now in use, or nullptr when none is kept (or `db` keeps none).
sqlite3_stmt* take(sqlite3* db, std::string_view sql);
// Marks `stmt`, just compiled from `sql` on a connection that keeps statements, to be kept when released.
void track(sqlite3_stmt* stmt, std::string_view sql);
// Ends a use of `stmt`: kept when it was taken or tracked on a connection still keeping statements and no
// other statement of its text is kept, finalized otherwise. Null does nothing.
void release(sqlite3_stmt* stmt);

}  // namespace orlix::db::statement_cache
