// A private in-memory database that already holds the whole schema, for tests that need a migrated
// database but do not test the migrations themselves.
//   auto conn = db::testing::migrated_memory_copy();   // Result<Connection>
// The migrations run once per test process, into an in-memory database whose image is kept; each call
// opens a new in-memory connection (as Connection::open(":memory:") does) and loads a copy of that image
// into it, so tests never see each other's rows and no test pays for running the schema history.
// Tests of the application, which open their database by path, write the same image to a file instead.
// Safe to call from any thread.
#pragma once

#include <filesystem>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db::testing {

// Fails with the error of the first migration run (every later call repeats it), or with a Connection error
// when the copy cannot be loaded.
Result<Connection> migrated_memory_copy();

// Writes a fully migrated database to `file`, which must not exist yet.
Status write_migrated_database(const std::filesystem::path& file);

}  // namespace orlix::db::testing
