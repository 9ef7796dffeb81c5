// Keeps the user's data private to the user: the application-data folder, the log folder and the dot-folder
// are 0700; the database (with the journal, WAL and shared-memory files SQLite keeps beside it) and the log
// files are 0600. New ones are created that way, whatever the file-creation mask; existing ones are tightened
// at start. Folders the rooms create inside the private folders (the recordings' "orlix/audio", the sync
// spool and lock folders) are made with create_private_directory as well.
//   auto dir = private_files::create_private_directory(app_data.log_dir);   // logging set-up, before start-up
//   private_files::secure_private_files(layout, app_data);                  // start-up, before the database opens
// Safe on any thread; acts on the file system only.
#pragma once

#include <filesystem>
#include <system_error>

#include "app/paths.h"

namespace orlix::private_files {

inline constexpr auto kPrivateDirectory = std::filesystem::perms::owner_all;                               // 0700
inline constexpr auto kPrivateFile = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;  // 0600

// Creates `dir` 0700, with its missing parents (those keep the default permissions), or tightens it to 0700
// when it exists. Returns the error of the creation or of the change of permissions.
std::error_code create_private_directory(const std::filesystem::path& dir);

// Opens `path` for appending, creating it 0600 when missing and tightening it to 0600 when it exists (a file
// that cannot be tightened, such as another user's, is still opened). Returns the descriptor (close-on-exec),
// or -1 with `error` set.
int open_private_file_for_append(const std::filesystem::path& path, std::error_code& error);

// Start-up: makes the application-data folder and its log folder 0700, tightens an existing dot-folder to
// 0700 and its "agent.toml" to 0600, creates the database file empty and 0600 when it is missing (SQLite gives its companion files the
// database file's permissions) and tightens the existing database, companion and log files to 0600. Missing
// items other than the database file are left missing. A change that fails is logged as a warning and the
// rest goes on; a database file that cannot be created is left to the database driver to report.
void secure_private_files(const paths::StorageLayout& layout, const paths::AppDataLayout& app_data);

}  // namespace orlix::private_files
