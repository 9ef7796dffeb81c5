// The rows a device writes when it receives the sync benchmark's notes, written by a plain loop of prepared
// statements into a database the project's migrations made: for each note its recording, transcription, note
// and note-recording rows and the three links of the sync tables, through the tables' own triggers (the search
// index among them), a savepoint per note and a transaction per 1,000 notes as a received page has, with the
// connection settings the application's own connections take. What the receiving side's writes cost with the
// schema as it is, before any decoding, checking or bookkeeping of the product.
//   auto seconds = bench::write_received_rows(dir / "rows.db", 2'000);   // nothing, after a message, on failure
#pragma once

#include <filesystem>
#include <optional>

namespace orlix::bench {

std::optional<double> write_received_rows(const std::filesystem::path& file, int count);

}  // namespace orlix::bench
