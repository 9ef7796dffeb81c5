/*
 * Builds the application state in a fixed sequence where later steps use what earlier ones
 * produced: the layout gives the agent configuration path, the application-data folder gives the
 * database and recordings paths, and the migrated pool serves recovery before it moves into the
 * state. A fatal failure is logged and returned at once. Trouble with the agent configuration or
 * with recovering recordings only logs a warning, and startup goes on.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "app/logging.h"
#include "orlix/core/quoted.h"
#include "app/paths.h"
#include "app/private_files.h"
#include "auth_store/clerk_transport_store.h"
#include "orlix/agent/config.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "orlix/core/log.h"
#include "orlix/db/database.h"
#include "orlix/net/curl_http_client.h"

namespace orlix::app {
namespace {


// The path errors carry their reason as a bare message ("Could not determine home directory").
std::string failure_text(const error::Error& e) { return e.message().empty() ? e.to_string() : e.message(); }

// Brings captures that a crash or forced quit interrupted back as pending notes. Not fatal: whatever could
// not be recovered stays on disk for the next start.
void recover_interrupted_recordings(db::ConnectionPool& pool, const std::filesystem::path& recordings_dir) {
  auto conn = pool.acquire();
  // A failed acquire is turned into the same Result type, so the one warning below covers both a
  // missing connection and a failed recovery. A count of zero logs nothing.
  Result<std::uint64_t> recovered =
      conn ? audio::recover_shutdown_captures(recordings_dir, **conn) : Result<std::uint64_t>(conn.error());
  if (!recovered) {
    log::warn(kAppTarget, "Shutdown recording recovery deferred: {}", failure_text(recovered.error()));
  } else if (*recovered > 0) {
    log::warn(kAppTarget, "Recovered interrupted recordings into the pending queue recovered={}", *recovered);
  }
}

// Writes the default agent configuration when nothing is at its path. A file already there, valid or not, is
// the user's and stays untouched; a failure to write is not fatal.
void write_default_agent_config(const std::filesystem::path& path) {
  struct stat st {};
  // Only the success of stat counts, so a directory at this path also stops the write.
  if (::stat(path.c_str(), &st) == 0) return;
  if (auto saved = agent::AgentConfig::platform_default().save_to(path); !saved) {
    log::warn(kAppTarget, "Could not persist default agent config: {}", log::untrusted(saved.error().to_string()));
  }
}

}  // namespace

// An early return undoes nothing: if the database fails to open, the recorded layout, the folders
// and any agent configuration written so far remain, and the next start meets them.
Result<SharedState> start_core(const StartupOptions& options) {
  auto layout = options.resolve_layout();
  if (!layout) {
    log::error(kAppTarget, "Failed to resolve storage layout: {}", failure_text(layout.error()));
    return layout.error();
  }
  paths::storage_layout_slot().set(*layout);
  // The layout is read back from the slot so that the configuration path and the state below
  // follow what is recorded there; the local copy serves only if the slot yields nothing.
  const auto recorded_layout = paths::storage_layout_slot().get();
  write_default_agent_config(recorded_layout ? recorded_layout->agent_config_file : layout->agent_config_file);

  auto app_data = options.resolve_app_data();
  if (!app_data) {
    log::error(kAppTarget, "Failed to resolve app data directory: {}", failure_text(app_data.error()));
    return app_data.error();
  }
  std::error_code ec;
  // The error_code overload reports failure through `ec` instead of throwing, and a folder that
  // already exists is no error.
  std::filesystem::create_directories(app_data->root, ec);
  if (ec) {
    log::error(kAppTarget, "Failed to create app data directory: {}", error::describe_io_error(ec));
    return error::Error::io(ec);
  }
  private_files::secure_private_files(*layout, *app_data);
  log::info(kAppTarget, "Using database at {}", text::quoted(app_data->database_file));

  ec = private_files::create_private_directory(app_data->recordings_dir.parent_path());
  // Skipped when the parent failed, so `ec` keeps the first error.
  if (!ec) ec = private_files::create_private_directory(app_data->recordings_dir);
  if (ec) {
    log::error(kAppTarget, "Failed to create recordings directory: {}", error::describe_io_error(ec));
    return error::Error::io(ec);
  }
  log::info(kAppTarget, "Using recordings directory at {}", text::quoted(app_data->recordings_dir));

  auto pool = db::connect(app_data->database_file.string());
  if (pool) {
    // A failed migration replaces the pool with its error, so the check below handles both cases
    // and a pool whose migration failed goes no further.
    if (auto migrated = db::run_migrations(**pool); !migrated) pool = migrated.error();
  }
  if (!pool) {
    log::error(kAppTarget, "Failed to initialize database: {}", pool.error().to_string());
    return pool.error();
  }

  // Needs the migrated database, and must come before the pool is moved into `deps`.
  recover_interrupted_recordings(**pool, app_data->recordings_dir);

  auto http = net::CurlHttpClient::create();
  if (!http) {
    log::error(kAppTarget, "failed to create HTTP client: {}", http.error().to_string());
    // The detailed reason goes to the log only; the caller gets this fixed text.
    return error::Error::network("failed to create HTTP client");
  }

  // `pool` and `http` are moved from here and must not be used afterwards. Designated initialisers
  // have to keep the order in which AppStateDeps declares its members.
  AppStateDeps deps{
      .db = std::move(*pool),
      .recordings_dir = app_data->recordings_dir,
      .audio_factory = options.audio_factory,
      .steady_clock = options.steady_clock,
      .shutdown = options.shutdown,
      .storage_layout = recorded_layout ? *recorded_layout : *layout,
      .credentials = options.credentials,
      .legacy_transport_cache_file = app_data->root / auth::kLegacyTransportCacheFileName,
      .http = std::move(*http),
      .ensure_note_embeddings = options.ensure_note_embeddings,
      .ensure_single_note_embedding = options.ensure_single_note_embedding,
      .transcription_engine = options.transcription_engine,
      .sync_locks_dir = app_data->root / "sync-locks",
  };
  // The last point at which the dependencies can be changed: the next line moves them into a const
  // AppState.
  if (options.add_sync_engine) options.add_sync_engine(deps);
  SharedState state = std::make_shared<const AppState>(std::move(deps));
  log::info(kAppTarget, "Database initialized successfully");
  return state;
}

}  // namespace orlix::app
