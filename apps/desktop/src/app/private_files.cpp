#include "app/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/log_file_writer.h"
#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::private_files {
namespace {

constexpr auto kFolder = std::filesystem::file_type::directory;
constexpr auto kFile = std::filesystem::file_type::regular;

std::error_code last_error() { return {errno, std::generic_category()}; }

// Sets the permissions of `path` when it is of the `expected` type; anything else (nothing there, or a folder
// where a file belongs) is left for whoever uses the path to report. Follows a symbolic link, as opening would.
std::error_code restrict_if_present(const std::filesystem::path& path, std::filesystem::file_type expected,
                                    std::filesystem::perms mode) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() != expected) return {};
  std::filesystem::permissions(path, mode, std::filesystem::perm_options::replace, ec);
  return ec;
}

void warn_unless_private(const std::filesystem::path& path, std::error_code ec) {
  if (!ec) return;
  log::warn(app::kAppTarget, "Could not make {} private: {}", path.string(), error::describe_io_error(ec));
}

// Creates the database file empty and 0600 so that SQLite, which opens an existing file as it is, never
// creates it under the process's file-creation mask.
std::error_code create_private_file_if_missing(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? std::error_code() : last_error();
  // The mask can only take bits away from 0600, so the file is already private; fchmod makes sure anyway.
  std::error_code ec;
  if (::fchmod(fd, 0600) != 0) ec = last_error();
  ::close(fd);
  return ec;
}

}  // namespace

std::error_code create_private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path()) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return ec;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno != EEXIST) return last_error();
    if (!std::filesystem::is_directory(dir, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  }
  // Tightens a folder that already existed, and one the creation mask left without owner bits.
  std::filesystem::permissions(dir, kPrivateDirectory, std::filesystem::perm_options::replace, ec);
  return ec;
}

int open_private_file_for_append(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = last_error();
    return -1;
  }
  (void)::fchmod(fd, 0600);  // best effort: secure_private_files reports a file that stays readable
  error.clear();
  return fd;
}

void secure_private_files(const paths::StorageLayout& layout, const paths::AppDataLayout& app_data) {
  warn_unless_private(app_data.root, create_private_directory(app_data.root));
  warn_unless_private(app_data.log_dir, restrict_if_present(app_data.log_dir, kFolder, kPrivateDirectory));
  const auto dot_folder = layout.agent_config_file.parent_path();
  warn_unless_private(dot_folder, restrict_if_present(dot_folder, kFolder, kPrivateDirectory));
  warn_unless_private(layout.agent_config_file, restrict_if_present(layout.agent_config_file, kFile, kPrivateFile));

  // A creation failure is the driver's to report when it opens the same path.
  (void)create_private_file_if_missing(app_data.database_file);
  const std::string database = app_data.database_file.string();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::filesystem::path file = database + suffix;
    warn_unless_private(file, restrict_if_present(file, kFile, kPrivateFile));
  }
  const auto log_file = app_data.log_dir / app::kLogFileName;
  for (const auto& file : {log_file, app::LogFileWriter::rotated_path(log_file)}) {
    warn_unless_private(file, restrict_if_present(file, kFile, kPrivateFile));
  }
}

}  // namespace orlix::private_files
