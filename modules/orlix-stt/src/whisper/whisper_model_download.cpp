/*
 * Fetches a model file into the models directory and admits it only once the runtime has loaded
 * it. The file name and expected size come from the model table, the address from the base URL,
 * and an optional pin from the map given at construction. The transfer itself, with its waiting
 * and progress, is left to the shared file downloader, which calls back into the functions passed
 * here.
 */
#include "orlix/stt/whisper/whisper_model_download.h"

#include <optional>
#include <utility>

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"

namespace orlix::stt {
namespace {

constexpr std::string_view kWhisperModelDownloadLogTarget = "orlix_stt::whisper";

}  // namespace

WhisperModelDownloader::WhisperModelDownloader(std::shared_ptr<net::FileDownloader> files, std::string base_url,
                                               std::shared_ptr<WhisperRuntime> runtime, WhisperModelPins pins)
    : files_(std::move(files)), base_url_(std::move(base_url)), runtime_(std::move(runtime)), pins_(std::move(pins)) {
  // Lets url_of() simply append the file name: "models" becomes "models/", giving
  // "models/ggml-tiny.bin". An empty base stays empty, so the address is then the bare file name.
  if (!base_url_.empty() && !base_url_.ends_with('/')) base_url_ += '/';
}

std::string WhisperModelDownloader::url_of(WhisperModel model) const {
  return base_url_ + std::string(model_entry(model).file_name);
}

Result<std::filesystem::path> WhisperModelDownloader::download(WhisperModel model,
                                                               const std::filesystem::path& models_dir,
                                                               const DownloadProgress& progress,
                                                               std::stop_token stop) const {
  const auto& entry = model_entry(model);
  const auto url = url_of(model);
  const auto destination = models_dir / entry.file_name;
  const auto pin = pins_.find(model);
  // The logging callbacks refer to url and destination, locals of this call, so they must not be
  // run after it returns. A model without an entry in the pin map is requested with no pin.
  auto outcome = files_->download(
      {.url = url,
       .destination = destination,
       .what = "model",
       .expected_size = entry.size_bytes,
       .on_wait = [&] { log::info(kWhisperModelDownloadLogTarget, "Waiting for the download of {} in progress", text::quoted(destination)); },
       .on_start = [&] { log::info(kWhisperModelDownloadLogTarget, "Downloading Whisper model: {} -> {}", url, text::quoted(destination)); },
       .on_progress = progress,
       .pin = pin != pins_.end() ? std::optional<net::FilePin>(pin->second) : std::nullopt,
       // The file must load before it may be found as a model: a page of HTML or a cut file never takes its name.
       .validate = [this, stop](const std::filesystem::path& temporary) -> Status {
         // Without a runtime nothing can be checked, so validation fails instead of letting the
         // file through.
         if (!runtime_) return error::Error::audio("Failed to load Whisper model: no recognition library in this build");
         // The load serves only as a test: its handle is released when the check returns. It takes
         // the same stop as the transfer.
         auto loaded = runtime_->load_model(temporary, stop);
         if (!loaded) return error::Error::audio("Failed to load Whisper model: " + loaded.error().name);
         return ok();
       }},
      stop);
  if (!outcome) return outcome.error();
  // Both outcomes are a success and return the same path; only the log line differs.
  if (*outcome == net::DownloadOutcome::AlreadyPresent) {
    log::info(kWhisperModelDownloadLogTarget, "Model already exists: {}", text::quoted(destination));
  } else {
    log::info(kWhisperModelDownloadLogTarget, "Model download complete: {}", text::quoted(destination));
  }
  return destination;
}

}  // namespace orlix::stt
