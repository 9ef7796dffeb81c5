/*
 * Downloads a URL so that the destination name is filled only after the whole body has arrived and
 * passed its checks. download() admits one caller at a time per normalised destination and parks
 * the others on a condition variable; download_alone() then streams the reply through on_head and
 * on_chunk into a temporary file in the same folder. The first failure inside a callback is kept
 * and aborts the transfer through a separate stop source. Afterwards the order is length check,
 * flush and close, pin, caller's validation, rename; leaving before the rename removes the
 * temporary file.
 */
#include "orlix/net/file_downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/net/cancellation.h"
#include "url_for_log.h"

namespace orlix::net {
namespace {

constexpr std::string_view kFileDownloaderLogTarget = "orlix_net::download";

// Reads errno, so it must be called right after the failing system call.
std::error_code last_os_error() { return {errno, std::generic_category()}; }

error::Error io_failure(std::string_view what, const std::error_code& ec) {
  return error::Error::io_message(fmt::format("{}: {}", what, error::describe_io_error(ec)));
}

bool can_stat(const std::filesystem::path& path) {
  struct stat st {};
  // Follows symbolic links, and any failure counts as absent, a denied permission as well as a
  // missing file.
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> content_length(const HttpHeaders& headers) {
  const auto value = find_header(headers, "Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), length);
  // The whole value must be one number: "1024" gives 1024, while "12x", an empty value or one
  // beyond 64 bits gives nothing, which switches the completeness check off.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

// The temporary file while it fills: removed when it goes out of scope unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    close();
    // Without created_, a failed open would delete a file that this object never wrote.
    if (created_ && !kept_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status create() {
    // O_TRUNC discards what an earlier run left under this name: a download starts from byte zero
    // and does not resume.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return io_failure("Failed to create file", last_os_error());
    created_ = true;
    return ok();
  }
  bool is_open() const { return fd_ >= 0; }

  // The whole chunk, through short and interrupted writes.
  Status write(std::string_view chunk) {
    while (!chunk.empty()) {
      const ssize_t n = ::write(fd_, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return io_failure("Failed to write chunk", last_os_error());
      }
      // If 4 bytes of a 10-byte chunk were taken, the loop goes round again with the other 6.
      chunk.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok();
  }

  // Flushes to disk and closes, so that the renamed file is complete even after a crash.
  Status finish() {
    // fd_ becomes -1 before close runs, so the destructor does not close the number again even
    // when close fails. When fsync fails, close is skipped here and left to the destructor.
    if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) {
      return io_failure("Failed to write chunk", last_os_error());
    }
    return ok();
  }

  Status rename_to(const std::filesystem::path& destination) {
    std::error_code ec;
    std::filesystem::rename(path_, destination, ec);
    if (ec) return io_failure("Failed to rename downloaded file", ec);
    kept_ = true;
    return ok();
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  std::filesystem::path path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

// The SHA-256 of a body as it streams past, as 64 lower-case hexadecimal digits.
class BodyDigest {
 public:
  BodyDigest() : context_(EVP_MD_CTX_new()) {
    // A failed step frees the context and leaves it null; later updates then do nothing and
    // finish_hex() returns an empty string.
    if (context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) reset();
  }
  ~BodyDigest() { reset(); }
  BodyDigest(const BodyDigest&) = delete;
  BodyDigest& operator=(const BodyDigest&) = delete;

  void update(std::string_view chunk) {
    if (context_ != nullptr && EVP_DigestUpdate(context_, chunk.data(), chunk.size()) != 1) reset();
  }
  // Empty when the library failed on the way: such a body matches no pin.
  std::string finish_hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalising uses up the context, so this is called once, after the last update.
    if (context_ == nullptr || EVP_DigestFinal_ex(context_, digest, &length) != 1) return {};
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
  }

 private:
  void reset() {
    if (context_ != nullptr) EVP_MD_CTX_free(std::exchange(context_, nullptr));
  }
  EVP_MD_CTX* context_;
};

Status check_pin(const FileDownload& download, std::uint64_t written, BodyDigest& digest) {
  // The caller must have checked that a pin is set. The size is compared first, which gives the
  // more telling message for a body of the wrong length.
  const FilePin& pin = *download.pin;
  if (written != pin.size) {
    return error::Error::network(
        fmt::format("Downloaded {} is {} bytes, not its pinned {}", download.what, written, pin.size));
  }
  const std::string body_digest = digest.finish_hex();
  if (body_digest.empty() || !text::equals_ignoring_ascii_case(body_digest, pin.sha256)) {
    return error::Error::network(fmt::format("Downloaded {} does not match its pinned SHA-256", download.what));
  }
  return ok();
}

// One log line for the first chunk and for each chunk after which the whole percentage is a multiple of ten.
void log_progress(std::uint64_t written, std::uint64_t chunk, std::uint64_t total) {
  // Integer division: 150 of 1000 bytes is 15 and logs nothing, 200 is 20 and logs a line. A total
  // of 0 means no size is known; the fixed 100 avoids dividing by zero and logs every chunk.
  const std::uint64_t percent = total == 0 ? 100 : written * 100 / total;
  if (written == chunk || percent % 10 == 0) {
    log::info(kFileDownloaderLogTarget, "Download progress: {}% ({} / {} bytes)", percent, written, total);
  }
}

}  // namespace

std::filesystem::path temporary_download_path(const std::filesystem::path& destination) {
  // "data/model.bin" becomes "data/model.tmp". Staying in the same folder lets the final rename
  // replace the name in one step instead of crossing file systems.
  return std::filesystem::path(destination).replace_extension("tmp");
}

FileDownloader::FileDownloader(std::shared_ptr<HttpClient> http, FileDownloaderOptions options)
    : http_(std::move(http)), options_(options) {}

Result<DownloadOutcome> FileDownloader::download(const FileDownload& download, std::stop_token stop) {
  // Purely textual: "a/../b" and "b" share a key, but links are not resolved, and a relative and
  // an absolute spelling stay different.
  const auto key = download.destination.lexically_normal();
  {
    std::unique_lock lock(mu_);
    if (active_.contains(key) && download.on_wait) {
      // The callback runs unlocked so that it cannot hold up other downloads. The state may change
      // meanwhile, so the wait below tests it again.
      lock.unlock();
      download.on_wait();
      lock.lock();
    }
    // False only if a stop was requested while the key was still taken. The key is claimed under
    // the same lock, so two woken waiters cannot both get it.
    if (!finished_.wait(lock, stop, [&] { return !active_.contains(key); })) return cancelled_error();
    active_.insert(key);
  }
  // Released however the download ends, a throwing callback included, so that no waiter is left behind.
  struct Release {
    FileDownloader& self;
    const std::filesystem::path& key;
    ~Release() {
      {
        std::lock_guard lock(self.mu_);
        self.active_.erase(key);
      }
      // Waiters for different destinations share this condition variable; waking just one could
      // pick a thread whose key is still taken.
      self.finished_.notify_all();
    }
  } release{*this, key};
  return download_alone(download, stop);
}

Result<DownloadOutcome> FileDownloader::download_alone(const FileDownload& download, std::stop_token stop) {
  // A waiter whose predecessor succeeded ends here; if the predecessor failed, it makes its own
  // attempt.
  if (can_stat(download.destination)) return DownloadOutcome::AlreadyPresent;
  if (download.on_start) download.on_start();

  if (const auto folder = download.destination.parent_path(); !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return io_failure("Failed to create directory", ec);
  }

  TemporaryFile file(temporary_download_path(download.destination));
  std::optional<error::Error> failure;  // what ended the transfer from this side
  std::optional<std::uint64_t> declared_length;
  std::uint64_t total = download.expected_size;
  std::uint64_t written = 0;
  bool head_seen = false;
  BodyDigest digest;

  // Aborting from a callback goes through this source; the caller's stop is forwarded to it.
  std::stop_source abort;
  // Declared after `abort`, so it is unregistered before the source it refers to is destroyed.
  std::stop_callback forward(stop, [&abort] { abort.request_stop(); });
  auto fail = [&](error::Error e) {
    // Later errors may be mere consequences of the abort, so the first one stands.
    if (!failure) failure = std::move(e);
    abort.request_stop();
  };
  auto on_head = [&](const HttpResponse& head) {
    head_seen = true;
    if (head.status < 200 || head.status > 299) {
      return fail(error::Error::network("Download failed with status: " + status_text(head.status)));
    }
    declared_length = content_length(head.headers);
    if (declared_length) total = *declared_length;
    // The file is created only after the status was accepted, so a refused reply leaves nothing on
    // disk.
    if (auto created = file.create(); !created) fail(created.error());
  };
  auto on_chunk = [&](std::string_view chunk) {
    // Data can still arrive between the abort request and the end of the transfer; it is dropped.
    if (failure || !file.is_open()) return;
    if (auto stored = file.write(chunk); !stored) return fail(stored.error());
    if (download.pin) digest.update(chunk);
    written += chunk.size();
    if (download.on_progress) download.on_progress(written, total);
    log_progress(written, chunk.size(), total);
  };

  HttpRequest request{.url = download.url,
                      .timeout = std::chrono::milliseconds::zero(),
                      .idle_timeout = options_.stall_timeout,
                      .connect_timeout = options_.connect_timeout};
  auto reply = http_->send_streamed(request, {.on_head = on_head, .on_chunk = on_chunk}, abort.get_token());
  // Our own abort also makes the client report an error, so the recorded cause is looked at first,
  // then the caller's stop, and only then the client's error.
  if (failure) return *failure;
  if (stop.stop_requested()) return cancelled_error();
  if (!reply) {
    const auto& e = reply.error();
    if (!head_seen) return error::Error::network(fmt::format("Failed to download {}: {}", download.what, e.message()));
    if (e.kind() != error::ErrorKind::Timeout && declared_length && written < *declared_length) {
      return error::Error::network(fmt::format("Download incomplete: {} of {} bytes", written, *declared_length));
    }
    return error::Error::network("Failed to download chunk: " + e.message());
  }
  // Covers a client that returned without calling the sink: the status still gets checked and the
  // file is opened, which finish() needs.
  if (!head_seen) {
    on_head(*reply);
    if (failure) return *failure;
  }
  if (declared_length && written < *declared_length) {
    return error::Error::network(fmt::format("Download incomplete: {} of {} bytes", written, *declared_length));
  }
  // Closed before the pin and validation steps, so a validator that opens the path finds the
  // complete content.
  if (auto finished = file.finish(); !finished) return finished.error();
  if (download.pin) {
    if (auto pinned = check_pin(download, written, digest); !pinned) return pinned.error();
  }
  if (download.validate) {
    if (auto valid = download.validate(file.path()); !valid) return valid.error();
  }
  if (auto renamed = file.rename_to(download.destination); !renamed) return renamed.error();
  log::debug(kFileDownloaderLogTarget, "Downloaded {} to {} ({} bytes)", url_for_log(download.url), text::quoted(download.destination),
             written);
  return DownloadOutcome::Downloaded;
}

}  // namespace orlix::net
