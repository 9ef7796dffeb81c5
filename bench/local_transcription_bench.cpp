// Local transcription: 60 s of speech (the spoken test sentence over and over, 16 kHz mono) on the random-weight
// test model, through TranscriptionService::transcribe_recording_local (the hybrid engine's local route: WAV
// reading and conversion, the recogniser, the segments read back) against a minimal loop calling the same
// library functions on the same file (read the samples, create a state, run, read the segments, free the state).
// The loop's parameters are the product's own (recognition_params: the thread count, the stop check, the word
// timestamps the service asks for), so both compute the same work. Both load the model once before the timed
// runs, which take turns.
//   bench-local-transcription <model> <speech wav> <work dir> [rounds]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/stt/whisper/whisper_library_runtime.h"
#include "recognition_params.h"
#include "synthetic_wav.h"
#include "transcription_service/transcription_service.h"
#include "whisper_library.h"

namespace {

using namespace orlix;

constexpr std::uint64_t kSeconds = 60;
constexpr std::uint32_t kRate = 16000;
constexpr std::size_t kHeaderBytes = 44;  // the plain header write_synthetic_wav writes

class MinimalLoop {
 public:
  MinimalLoop(const stt::WhisperLibrary& w, const std::filesystem::path& model) : w_(w) {
    whisper_context_params params = w.context_default_params();
    params.use_gpu = false;
    params.flash_attn = false;
    ctx_ = w.init_from_file(model.c_str(), params);
  }
  ~MinimalLoop() {
    if (ctx_ != nullptr) w_.free(ctx_);
  }
  bool loaded() const { return ctx_ != nullptr; }

  // The segments' text, or nothing when the run failed.
  std::optional<std::string> run(const std::filesystem::path& wav) const {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= kHeaderBytes) return std::nullopt;
    std::vector<float> samples((bytes.size() - kHeaderBytes) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      std::int16_t s = 0;
      std::memcpy(&s, bytes.data() + kHeaderBytes + 2 * i, 2);
      samples[i] = static_cast<float>(s) / 32768.0f;
    }
    whisper_state* state = w_.init_state(ctx_);
    if (state == nullptr) return std::nullopt;
    // The service's request: the language detected, word timestamps, no vocabulary prompt, never stopped.
    const stt::RecognitionRequest request{.samples = samples, .language = "auto", .token_timestamps = true};
    const whisper_full_params params = stt::recognition_params(w_, request);
    std::optional<std::string> text;
    if (w_.full_with_state(ctx_, state, params, samples.data(), static_cast<int>(samples.size())) == 0) {
      text.emplace();
      for (int i = 0, n = w_.n_segments(state); i < n; ++i) {
        if (const char* segment = w_.segment_text(state, i)) *text += segment;
      }
    }
    w_.free_state(state);
    return text;
  }

 private:
  const stt::WhisperLibrary& w_;
  whisper_context* ctx_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<2>(argc, argv, "<model> <speech wav>");
  if (!args) return 2;
  const auto& [model, speech] = args->leading;
  const std::filesystem::path input = std::filesystem::absolute(args->work_dir) / "transcription" / "60s-speech.wav";
  std::filesystem::create_directories(input.parent_path());
  if (!std::filesystem::exists(input)) {
    auto sound = bench::looped_recording(speech);
    if (!sound || !bench::write_synthetic_wav(input, {{.channels = 1, .sample_rate_hz = kRate}, kSeconds, *sound})) {
      return std::fprintf(stderr, "bench-local-transcription: cannot write %s\n", input.c_str()), 1;
    }
  }

  auto service = transcription::TranscriptionService::try_new({.whisper_model_path = model},
                                                               {.whisper_runtime = stt::whisper_library_runtime()});
  if (!service) return std::fprintf(stderr, "bench-local-transcription: no service over %s\n", model.c_str()), 1;
  // One untimed run each: the service loads its engine (and the library's compute backends, which register
  // process-wide, so the loop below finds them) on first use.
  if (auto warm = service->transcribe_recording_local(input, {}); !warm) {
    return std::fprintf(stderr, "bench-local-transcription: %s\n", warm.error().to_string().c_str()), 1;
  }
  auto library = stt::load_whisper_library(stt::whisper_library_file());
  if (!library) return std::fprintf(stderr, "bench-local-transcription: %s\n", library.error().c_str()), 1;
  const MinimalLoop loop(*library, model);
  if (!loop.loaded()) return std::fprintf(stderr, "bench-local-transcription: the loop cannot load the model\n"), 1;
  if (!loop.run(input)) return std::fprintf(stderr, "bench-local-transcription: the loop's run failed\n"), 1;

  std::vector<double> time[2];  // [0] project, [1] baseline
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    const double start = bench::now_seconds();
    bool ok = false;
    if (project_turn) {
      auto out = service->transcribe_recording_local(input, {});
      if (!out) std::fprintf(stderr, "bench-local-transcription: %s\n", out.error().to_string().c_str());
      ok = static_cast<bool>(out);
    } else {
      ok = loop.run(input).has_value();
    }
    if (!ok) return false;
    time[project_turn ? 0 : 1].push_back(bench::now_seconds() - start);
    return true;
  });
  if (!completed) return 1;
  bench::print_comparison({.name = "local transcription, 60 s speech (test model)", .unit = "s", .goal = "<= 1.05x"},
                          time[0], time[1]);
  return 0;
}
