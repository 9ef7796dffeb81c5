/*
 * Migrates one in-memory database, keeps its serialized bytes for the life of the process, and
 * hands out copies, either loaded into a fresh in-memory connection or written to a file. Both
 * ways start from the same image and return its error when producing it failed.
 */
#include "orlix/db/testing/migrated_database.h"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlix/db/migrator.h"

namespace orlix::db::testing {
namespace {

// The serialized bytes of a fully migrated database, or the error of producing them.
using Image = Result<std::vector<unsigned char>>;

error::Error connection_error(sqlite3* db, std::string_view doing) {
  return error::Error::database(error::DbError::connection(std::string(doing) + ": " + sqlite3_errmsg(db)));
}

Image migrate_once() {
  auto conn = Connection::open(":memory:");
  if (!conn) return std::move(conn).error();
  if (auto applied = Migrator::up(*conn); !applied) return std::move(applied).error();
  sqlite3_int64 size = 0;
  // With flags 0 SQLite allocates this buffer and the caller must free it; copying it into a
  // vector lets the image outlive the connection, which closes on return.
  unsigned char* bytes = sqlite3_serialize(conn->handle(), "main", &size, 0);
  if (bytes == nullptr) return connection_error(conn->handle(), "serializing the migrated database");
  std::vector<unsigned char> image(bytes, bytes + size);
  sqlite3_free(bytes);
  return image;
}

const Image& migrated_image() {
  // A function-local static is initialized once even when threads race here; a failed result is
  // kept as well, so the migrations are not tried again.
  static const Image image = migrate_once();
  return image;
}

}  // namespace

Result<Connection> migrated_memory_copy() {
  const Image& image = migrated_image();
  if (!image) return image.error();
  auto conn = Connection::open(":memory:");
  if (!conn) return conn;
  // SQLite owns the buffer from here on (freed on close, grown as the test writes), so it must come from
  // sqlite3_malloc64.
  const auto size = static_cast<sqlite3_int64>(image->size());
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
  if (buffer == nullptr) return connection_error(conn->handle(), "allocating the copy of the migrated database");
  std::memcpy(buffer, image->data(), image->size());
  // With FREEONCLOSE SQLite frees the buffer even when this call fails, so the error path below
  // must not free it.
  const int rc = sqlite3_deserialize(conn->handle(), "main", buffer, size, size,
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) return connection_error(conn->handle(), "loading the copy of the migrated database");
  return conn;
}

Status write_migrated_database(const std::filesystem::path& file) {
  const Image& image = migrated_image();
  if (!image) return image.error();
  if (std::filesystem::exists(file)) return error::Error::io_message("Database file already exists: " + file.string());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
  // Closing flushes what is still buffered, so the check below also catches a write that fails
  // only now.
  out.close();
  if (!out) return error::Error::io_message("Could not write the migrated database to " + file.string());
  return ok();
}

}  // namespace orlix::db::testing
