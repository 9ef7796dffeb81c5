// Downloads one address to a file without ever leaving a partial file under the destination's name: the body
// streams into a temporary sibling (the destination with its extension replaced by "tmp"), a validation
// callback checks that file, and only then is it renamed into place. On every failure the temporary file is
// removed. One download per destination at a time: a second caller for the same destination waits for the
// first, then finds the file present (or downloads it itself when the first failed).
//   FileDownloader downloader(http);
//   auto got = downloader.download({.url = base + "ggml-base.bin", .destination = models / "ggml-base.bin",
//                                   .what = "model", .expected_size = 77594624,
//                                   .on_progress = [](std::uint64_t written, std::uint64_t total) { ... },
//                                   .validate = [](const std::filesystem::path& tmp) -> Status { ... }});
// Blocks until the file is in place: call from the blocking pool. Safe from several threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "orlix/core/result.h"
#include "orlix/net/http_client.h"

namespace orlix::net {

struct FileDownloaderOptions {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::seconds stall_timeout{60};  // a body that sends no byte for this long fails
};

// The one file a download must deliver: its exact size and its SHA-256 as 64 hexadecimal digits.
struct FilePin {
  std::uint64_t size = 0;
  std::string sha256;
};

struct FileDownload {
  std::string url;
  std::filesystem::path destination;
  std::string what = "file";        // names the download in "Failed to download {what}: {}"
  std::uint64_t expected_size = 0;  // the total that progress reports when the reply has no Content-Length
  // Runs when another download of the destination is under way and this one starts waiting for it.
  std::function<void()> on_wait;
  // Runs once the destination was found absent, before the folder is made and the request goes out.
  std::function<void()> on_start;
  // Runs after every chunk is written, with the bytes written so far and the total.
  std::function<void(std::uint64_t written, std::uint64_t total)> on_progress;
  // When set, the complete body must have exactly this size and digest, checked before `validate`.
  std::optional<FilePin> pin;
  // Checks the complete temporary file before the rename; its error fails the download. Null: no check.
  std::function<Status(const std::filesystem::path& temporary)> validate;
};

enum class DownloadOutcome { Downloaded, AlreadyPresent };

// The destination with its extension replaced by "tmp": models/ggml-base.bin -> models/ggml-base.tmp.
std::filesystem::path temporary_download_path(const std::filesystem::path& destination);

class FileDownloader {
 public:
  explicit FileDownloader(std::shared_ptr<HttpClient> http, FileDownloaderOptions options = {});

  // AlreadyPresent, with nothing sent, when the destination can be stat'ed. Otherwise sends one GET (no limit
  // on the whole exchange, the options' connect and stall timeouts) and fails with:
  //   IO "Failed to create directory: {}"          the destination's folder cannot be made
  //   network "Failed to download {what}: {}"      no reply (connection refused, connect timeout, ...)
  //   network "Download failed with status: {}"    a status outside 2xx, as "404 Not Found"; no file is made
  //   IO "Failed to create file: {}"               the temporary file cannot be opened
  //   network "Failed to download chunk: {}"       the body broke off or stalled
  //   network "Download incomplete: {} of {} bytes" the body ended before its Content-Length
  //   IO "Failed to write chunk: {}"               a write to the temporary file failed
  //   network "Downloaded {what} is {} bytes, not its pinned {}"    the body's size differs from the pin's
  //   network "Downloaded {what} does not match its pinned SHA-256" the body's digest differs from the pin's
  //   the validation's own error
  //   IO "Failed to rename downloaded file: {}"
  //   cancelled_error() when `stop` fires, also while waiting for another download of the destination.
  Result<DownloadOutcome> download(const FileDownload& download, std::stop_token stop = {});

 private:
  Result<DownloadOutcome> download_alone(const FileDownload& download, std::stop_token stop);

  std::shared_ptr<HttpClient> http_;
  FileDownloaderOptions options_;
  std::mutex mu_;
  std::condition_variable_any finished_;
  std::set<std::filesystem::path> active_;  // destinations being downloaded now
};

}  // namespace orlix::net
