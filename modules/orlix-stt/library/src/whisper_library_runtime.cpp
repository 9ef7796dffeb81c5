#include "orlix/stt/whisper/whisper_library_runtime.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <mutex>
#include <string>

#include "model_file_weights.h"
#include "orlix/core/log.h"
#include "whisper/whisper_abi.h"

namespace orlix::stt {

namespace {

constexpr std::string_view kTarget = "orlix_stt::whisper";

// The folder libwhisper.so was loaded from: the compute backends are installed beside it.
std::filesystem::path library_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&whisper_init_state), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

class LibraryModel final : public WhisperModelHandle {
 public:
  explicit LibraryModel(whisper_context* ctx) : ctx_(ctx) {}
  ~LibraryModel() override { whisper_free(ctx_); }
  LibraryModel(const LibraryModel&) = delete;
  LibraryModel& operator=(const LibraryModel&) = delete;

  RecognitionRun recognize(const RecognitionRequest& request) override {
    RecognitionRun run;
    whisper_state* state = whisper_init_state(ctx_);
    if (state == nullptr) {
      run.state_created = false;
      return run;
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.greedy.best_of = 1;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.token_timestamps = request.token_timestamps;
    params.initial_prompt = request.initial_prompt ? request.initial_prompt->c_str() : nullptr;
    params.language = request.language.c_str();
    params.suppress_blank = true;
    params.suppress_nst = true;

    run.return_code = whisper_full_with_state(ctx_, state, params, request.samples.data(),
                                              static_cast<int>(request.samples.size()));
    if (run.return_code == 0) {
      const int n = whisper_full_n_segments_from_state(state);
      run.segments.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
      for (int i = 0; i < n; ++i) {
        RawSegment segment;
        if (const char* text = whisper_full_get_segment_text_from_state(state, i)) segment.text = std::string(text);
        segment.t0 = whisper_full_get_segment_t0_from_state(state, i);
        segment.t1 = whisper_full_get_segment_t1_from_state(state, i);
        run.segments.push_back(std::move(segment));
      }
      if (const char* code = whisper_lang_str(whisper_full_lang_id_from_state(state))) run.language = std::string(code);
    }
    whisper_free_state(state);
    return run;
  }

 private:
  whisper_context* ctx_;
};

class LibraryRuntime final : public WhisperRuntime {
 public:
  // An empty folder: the one libwhisper.so was loaded from.
  explicit LibraryRuntime(std::filesystem::path backend_folder = {}) : folder_(std::move(backend_folder)) {}

  Expected<std::shared_ptr<WhisperModelHandle>, std::string> load_model(
      const std::filesystem::path& model_path) override {
    if (auto missing = ensure_backends()) return *missing;
    if (auto refused = missing_weights(model_path)) return *refused;
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    params.flash_attn = false;
    params.gpu_device = 0;
    params.dtw_token_timestamps = false;
    whisper_context* ctx = whisper_init_from_file_with_params_no_state(model_path.c_str(), params);
    if (ctx == nullptr) return std::string("InitError");
    return std::shared_ptr<WhisperModelHandle>(std::make_shared<LibraryModel>(ctx));
  }

 private:
  // Loads the backends once; loading a model with none registered aborts the process inside the library.
  std::optional<std::string> ensure_backends() {
    std::call_once(loaded_, [this] {
      if (folder_.empty()) folder_ = library_folder();
      ggml_backend_load_all_from_path(folder_.c_str());
      devices_ = ggml_backend_dev_count();
      log::debug(kTarget, "Speech compute backends loaded from {}: {} devices", folder_.string(), devices_);
    });
    if (devices_ == 0) return fmt::format("no compute backend in {}", folder_.string());
    return std::nullopt;
  }

  std::once_flag loaded_;
  std::filesystem::path folder_;
  std::size_t devices_ = 0;
};

}  // namespace

std::shared_ptr<WhisperRuntime> whisper_library_runtime() {
  static const auto runtime = std::make_shared<LibraryRuntime>();
  return runtime;
}

std::shared_ptr<WhisperRuntime> whisper_library_runtime_with_backends_in(std::filesystem::path backend_folder) {
  return std::make_shared<LibraryRuntime>(std::move(backend_folder));
}

}  // namespace orlix::stt
