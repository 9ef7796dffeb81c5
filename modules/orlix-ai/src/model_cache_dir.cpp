/*
 * Picks the folder for cached model files and creates it where needed. An override from the
 * environment comes first, then a folder under the user's cache directory, then a per-user folder
 * under the temp directory. A path is returned even when no folder could be created, with the
 * reason logged, so callers must still expect file operations in it to fail.
 */
#include "orlix/ai/model_cache_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "orlix/core/error.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kModelCacheDirLogTarget = "orlix_ai::embedder";
constexpr std::string_view kRunnerFolder = "onnx-models";

std::filesystem::path temp_folder() {
  // The error_code overload reports a missing temp directory instead of throwing.
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : dir;
}

std::filesystem::path default_folder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::filesystem::path base;
  // An empty or relative XDG_CACHE_HOME is skipped in favour of HOME. With HOME=/home/user the
  // result is /home/user/.cache/orlix/onnx-models.
  if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    base = temp_folder();
  }
  return base / "orlix" / kRunnerFolder;
}

// Creates the per-user fallback 0700, or accepts it when it is already a real directory of this user (tightened
// to 0700). Anything else at that name is refused with EPERM.
std::error_code make_private_folder(const std::filesystem::path& dir) {
  // An existing entry is not yet a failure; the checks below decide whether it can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this name fails the directory test even
  // when it points to a directory.
  if (::lstat(dir.c_str(), &st) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::make_error_code(std::errc::operation_not_permitted);
  // The mask covers the setuid, setgid and sticky bits besides the permissions. A folder found at
  // 0755 is changed to 0700; one already at 0700 needs no call.
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return {errno, std::generic_category()};
  return {};
}

// The user id in the name keeps users of a shared temp directory apart, for example
// /tmp/orlix-onnx-models-1000.
std::filesystem::path fallback_folder(const std::filesystem::path& wanted, const std::error_code& why) {
  const auto fallback = temp_folder() / ("orlix-" + std::string(kRunnerFolder) + "-" + std::to_string(::geteuid()));
  log::warn(kModelCacheDirLogTarget, "Could not create model cache dir: {}; falling back to temp dir cache_dir={} fallback_dir={}",
            error::describe_io_error(why), log::untrusted(wanted.string()), log::untrusted(fallback.string()));
  const auto made = make_private_folder(fallback);
  // An error_code tests false on success.
  if (!made) return fallback;
  if (made == std::errc::operation_not_permitted) {
    // Someone else holds the per-user name: use a folder nobody else can have prepared.
    std::string pattern = fallback.string() + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern then
    // holds the real name. It creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) != nullptr) {
      log::warn(kModelCacheDirLogTarget, "Model cache fallback dir is not a private folder of this user; using {} fallback_dir={}",
                log::untrusted(pattern), log::untrusted(fallback.string()));
      return pattern;
    }
    log::warn(kModelCacheDirLogTarget, "Could not create fallback model cache dir: {} fallback_dir={}",
              error::describe_io_error({errno, std::generic_category()}), log::untrusted(pattern));
    return pattern;
  }
  log::warn(kModelCacheDirLogTarget, "Could not create fallback model cache dir: {} fallback_dir={}", error::describe_io_error(made),
            log::untrusted(fallback.string()));
  return fallback;
}

}  // namespace

std::filesystem::path resolve_model_cache_dir() {
  const std::string variable(kEmbeddingCacheDirVariable);
  // The override is returned as it stands, neither created nor checked for existence here. A blank
  // value or one that is not valid UTF-8 counts as unset.
  if (const char* value = std::getenv(variable.c_str());
      value != nullptr && text::utf8::is_valid(value) && !text::is_blank(value)) {
    return value;
  }
  const auto folder = default_folder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Creation and the directory test share ec, so an error from either reaches the fallback's log
  // line. If neither set one, the path exists as something else, and the next line supplies the
  // reason.
  if (!ec && std::filesystem::is_directory(folder, ec)) return folder;
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  return fallback_folder(folder, ec);
}

}  // namespace orlix::ai
