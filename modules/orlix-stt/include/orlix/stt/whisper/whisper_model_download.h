// Downloads a catalogue model into the models folder from the public model host (`base_url` followed by the
// model's file name). The file arrives through its temporary sibling (ggml-base.tmp); a model the host's file
// is pinned for must have exactly the pinned size and SHA-256, and every model must load before it takes its
// own name, so the models folder only ever holds complete, loadable models.
//   WhisperModelDownloader downloads(files, "https://models.example/whisper/", runtime,
//                                    {{WhisperModel::Base, {.size = host_file_size, .sha256 = host_file_sha256}}});
//   auto path = downloads.download(WhisperModel::Base, models_dir, [](std::uint64_t written, std::uint64_t total) {});
// Blocks for the whole download and the check: call from the blocking pool. Safe from several threads; the
// shared FileDownloader lets one download per model run at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "orlix/core/result.h"
#include "orlix/net/file_downloader.h"
#include "orlix/stt/whisper/whisper_model.h"
#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

using DownloadProgress = std::function<void(std::uint64_t written, std::uint64_t total)>;
// The host's files by model: their exact size and SHA-256. A model without a pin is checked by loading alone.
using WhisperModelPins = std::map<WhisperModel, net::FilePin>;

class WhisperModelDownloader {
 public:
  // `runtime` checks each downloaded file; null refuses every download (nothing could check it).
  WhisperModelDownloader(std::shared_ptr<net::FileDownloader> files, std::string base_url,
                         std::shared_ptr<WhisperRuntime> runtime, WhisperModelPins pins = {});

  // The model file's path. When it exists already, nothing is downloaded. `progress` runs after every chunk
  // with the bytes written and the total (the Content-Length, else the catalogue's nominal size). Errors are
  // those of net::FileDownloader ("Failed to download model: {}", "Download failed with status: {}", "Downloaded
  // model does not match its pinned SHA-256", ...) and Audio "Failed to load Whisper model: {}" when the
  // downloaded file does not load; no file is left behind.
  Result<std::filesystem::path> download(WhisperModel model, const std::filesystem::path& models_dir,
                                         const DownloadProgress& progress, std::stop_token stop = {}) const;

  // The address of `model` on the host.
  std::string url_of(WhisperModel model) const;

 private:
  std::shared_ptr<net::FileDownloader> files_;
  std::string base_url_;
  std::shared_ptr<WhisperRuntime> runtime_;
  WhisperModelPins pins_;
};

}  // namespace orlix::stt
