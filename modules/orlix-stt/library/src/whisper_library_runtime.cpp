#include "orlix/stt/whisper/whisper_library_runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "model_file_weights.h"
#include "orlix/core/log.h"
#include "recognition_params.h"
#include "recognition_pieces.h"
#include "whisper_library.h"

namespace orlix::stt {

namespace {

constexpr std::string_view kWhisperLibraryRuntimeLogTarget = "orlix_stt::whisper";

class LibraryModel final : public WhisperModelHandle {
 public:
  LibraryModel(std::shared_ptr<const WhisperLibrary> library, whisper_context* ctx)
      : library_(std::move(library)), ctx_(ctx) {}
  ~LibraryModel() override { library_->free(ctx_); }
  LibraryModel(const LibraryModel&) = delete;
  LibraryModel& operator=(const LibraryModel&) = delete;

  RecognitionRun recognize(const RecognitionRequest& request) override {
    const WhisperLibrary& w = *library_;
    RecognitionRun run;
    whisper_state* state = w.init_state(ctx_);
    if (state == nullptr) {
      run.state_created = false;
      return run;
    }
    whisper_full_params params = recognition_params(w, request);
    // The pieces after the first take the language the first one used, so that it is detected once.
    std::string language;
    for (const RecognitionPiece& piece : recognition_pieces(request.samples)) {
      if (piece.start > 0 && request.stop.stop_requested()) break;
      run.return_code =
          w.full_with_state(ctx_, state, params, piece.samples.data(), static_cast<int>(piece.samples.size()));
      if (run.return_code != 0) break;
      // The library may time a segment past the piece's last sample, into the padding of its last 30-second
      // window: a piece's times stay inside the piece, so that they never run over the next piece's.
      constexpr std::size_t kSamplesPerCentisecond = kRecognitionSampleRate / 100;
      const auto offset = static_cast<std::int64_t>(piece.start / kSamplesPerCentisecond);
      const auto end = static_cast<std::int64_t>((piece.start + piece.samples.size()) / kSamplesPerCentisecond);
      const int n = w.n_segments(state);
      for (int i = 0; i < n; ++i) {
        RawSegment segment;
        if (const char* text = w.segment_text(state, i)) segment.text = std::string(text);
        segment.t0 = std::min(offset + w.segment_t0(state, i), end);
        segment.t1 = std::min(offset + w.segment_t1(state, i), end);
        run.segments.push_back(std::move(segment));
      }
      if (piece.start == 0) {
        if (const char* code = w.lang_str(w.lang_id(state))) {
          run.language = std::string(code);
          language = code;
          params.language = language.c_str();
        }
      }
    }
    w.free_state(state);
    return run;
  }

 private:
  std::shared_ptr<const WhisperLibrary> library_;
  whisper_context* ctx_;
};

class LibraryRuntime final : public WhisperRuntime {
 public:
  // An empty backend folder: the one the library was loaded from.
  LibraryRuntime(std::string library_file, std::filesystem::path backend_folder)
      : library_file_(std::move(library_file)), folder_(std::move(backend_folder)) {}

  // The library's load has no check for a stop: in this process it runs to its end.
  Expected<std::shared_ptr<WhisperModelHandle>, ModelLoadFailure> load_model(const std::filesystem::path& model_path,
                                                                             std::stop_token) override {
    if (auto unusable = ensure_loaded()) return ModelLoadFailure{.name = *unusable};
    if (auto refused = missing_weights(model_path)) return ModelLoadFailure{.name = *refused};
    whisper_context_params params = library_->context_default_params();
    params.use_gpu = false;
    params.flash_attn = false;
    params.gpu_device = 0;
    params.dtw_token_timestamps = false;
    whisper_context* ctx = library_->init_from_file(model_path.c_str(), params);
    if (ctx == nullptr) return ModelLoadFailure{.name = "InitError"};
    return std::shared_ptr<WhisperModelHandle>(std::make_shared<LibraryModel>(library_, ctx));
  }

 private:
  // Loads the library and then its compute backends, once; nothing when both are there, else why not (the same
  // on every call). Loading a model with no backend registered aborts the process inside the library.
  std::optional<std::string> ensure_loaded() {
    std::call_once(loaded_, [this] {
      auto library = load_whisper_library(library_file_);
      if (!library) {
        failure_ = library.error();
        log::warn(kWhisperLibraryRuntimeLogTarget, "Speech library unavailable: {}", failure_);
        return;
      }
      library_ = std::make_shared<const WhisperLibrary>(std::move(*library));
      if (folder_.empty()) folder_ = library_->folder;
      library_->load_backends_from(folder_.c_str());
      const std::size_t devices = library_->device_count();
      log::debug(kWhisperLibraryRuntimeLogTarget, "Speech compute backends loaded from {}: {} devices", folder_.string(), devices);
      if (devices == 0) failure_ = fmt::format("no compute backend in {}", folder_.string());
    });
    if (!failure_.empty()) return failure_;
    return std::nullopt;
  }

  const std::string library_file_;
  std::once_flag loaded_;
  std::filesystem::path folder_;
  std::shared_ptr<const WhisperLibrary> library_;
  std::string failure_;
};

}  // namespace

std::shared_ptr<WhisperRuntime> whisper_library_runtime() {
  static const auto runtime = std::make_shared<LibraryRuntime>(whisper_library_file(), std::filesystem::path());
  return runtime;
}

std::shared_ptr<WhisperRuntime> whisper_library_runtime_with_backends_in(std::filesystem::path backend_folder) {
  return std::make_shared<LibraryRuntime>(whisper_library_file(), std::move(backend_folder));
}

std::shared_ptr<WhisperRuntime> whisper_library_runtime_loaded_from(std::string library_file) {
  return std::make_shared<LibraryRuntime>(std::move(library_file), std::filesystem::path());
}

}  // namespace orlix::stt
