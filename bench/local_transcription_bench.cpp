// Local transcription: 60 s of speech (the spoken test sentence over and over, 16 kHz mono) through the product's
// road, TranscriptionService::transcribe_recording_local over the speech worker (WAV reading and conversion, the
// samples over to orlix-stt-worker, the recogniser there, the segments back), against a minimal loop calling the
// same library functions in process on the same file (read the samples, create a state, run, read the segments,
// free the state). The loop's parameters are the product's own (recognition_params: the thread count, the stop
// check, the word timestamps the service asks for), so both compute the same work. Measured with a random-weight
// model of the base model's size, the one users load by default, and with the small test model. Both sides load
// the model before the timed runs, which take turns.
// Then the first run's cost through the worker: a fresh worker runtime's load (the worker's start and its model
// load), beside the loop's load of the same model in process.
//   bench-local-transcription <worker program> <base-size model> <test model> <speech wav> <work dir> [rounds]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/stt/whisper/whisper_worker_runtime.h"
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

struct Model {
  std::string label;  // in the report's lines
  std::filesystem::path path;
};

// `rounds` rounds of a project run and a baseline run taking turns, each giving its seconds (nothing when it
// failed), then their line in the report; false at the first failed run.
bool compare_turns(int rounds, const bench::Comparison& what,
                   const std::function<std::optional<double>(bool project_turn)>& run) {
  std::vector<double> time[2];  // [0] project, [1] baseline
  const bool completed = bench::take_turns(rounds, [&](bool project_turn, int) {
    const std::optional<double> seconds = run(project_turn);
    if (seconds) time[project_turn ? 0 : 1].push_back(*seconds);
    return seconds.has_value();
  });
  if (completed) bench::print_comparison(what, time[0], time[1]);
  return completed;
}

// The service over its own worker beside the loop on the same model, both warmed by one untimed run (the
// service's starts its worker and loads the model there).
bool compare_transcription(const Model& model, const std::filesystem::path& worker, const stt::WhisperLibrary& w,
                           const std::filesystem::path& input, int rounds) {
  auto service = transcription::TranscriptionService::try_new(
      {.whisper_model_path = model.path.string()}, {.whisper_runtime = stt::whisper_worker_runtime(worker)});
  if (!service) return std::fprintf(stderr, "bench-local-transcription: no service over %s\n", model.path.c_str()), false;
  if (auto warm = service->transcribe_recording_local(input, {}); !warm) {
    return std::fprintf(stderr, "bench-local-transcription: %s\n", warm.error().to_string().c_str()), false;
  }
  const MinimalLoop loop(w, model.path);
  if (!loop.loaded()) return std::fprintf(stderr, "bench-local-transcription: the loop cannot load the model\n"), false;
  if (!loop.run(input)) return std::fprintf(stderr, "bench-local-transcription: the loop's run failed\n"), false;

  const bench::Comparison what{.name = "local transcription, 60 s speech (" + model.label + ")", .unit = "s",
                               .goal = "<= 1.05x"};
  return compare_turns(rounds, what, [&](bool project_turn) -> std::optional<double> {
    const double start = bench::now_seconds();
    if (project_turn) {
      if (auto out = service->transcribe_recording_local(input, {}); !out) {
        std::fprintf(stderr, "bench-local-transcription: %s\n", out.error().to_string().c_str());
        return std::nullopt;
      }
    } else if (!loop.run(input)) {
      return std::nullopt;
    }
    return bench::now_seconds() - start;
  });
}

// What the first local run costs before it recognises anything: through the worker, a fresh runtime's load
// (what the engine's first run does: the worker's start and its model load), against the loop's load of the
// model in a process whose library is already loaded. Timed up to the loaded model; its end (the worker's, the
// context's free) is not.
bool compare_first_load(const Model& model, const std::filesystem::path& worker, const stt::WhisperLibrary& w,
                        int rounds) {
  const bench::Comparison what{.name = "first local run's start and model load (" + model.label + ")",
                               .unit = "s", .goal = "reported"};
  return compare_turns(rounds, what, [&](bool project_turn) -> std::optional<double> {
    if (project_turn) {
      const auto runtime = stt::whisper_worker_runtime(worker);
      const double start = bench::now_seconds();
      auto loaded = runtime->load_model(model.path, {});
      const double elapsed = bench::now_seconds() - start;
      if (!loaded) std::fprintf(stderr, "bench-local-transcription: %s\n", loaded.error().name.c_str());
      return loaded ? std::optional(elapsed) : std::nullopt;
    }
    const double start = bench::now_seconds();
    const MinimalLoop loop(w, model.path);
    const double elapsed = bench::now_seconds() - start;
    return loop.loaded() ? std::optional(elapsed) : std::nullopt;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<4>(argc, argv, "<worker program> <base-size model> <test model> <speech wav>");
  if (!args) return 2;
  const auto& [worker, base_model, test_model, speech] = args->leading;
  const std::filesystem::path input = std::filesystem::absolute(args->work_dir) / "transcription" / "60s-speech.wav";
  std::filesystem::create_directories(input.parent_path());
  if (!std::filesystem::exists(input)) {
    auto sound = bench::looped_recording(speech);
    if (!sound || !bench::write_synthetic_wav(input, {{.channels = 1, .sample_rate_hz = kRate}, kSeconds, *sound})) {
      return std::fprintf(stderr, "bench-local-transcription: cannot write %s\n", input.c_str()), 1;
    }
  }

  // The loop's library and its compute backends, which register process-wide, once.
  auto library = stt::load_whisper_library(stt::whisper_library_file());
  if (!library) return std::fprintf(stderr, "bench-local-transcription: %s\n", library.error().c_str()), 1;
  library->load_backends_from(library->folder.c_str());
  if (library->device_count() == 0) {
    return std::fprintf(stderr, "bench-local-transcription: no compute backend in %s\n", library->folder.c_str()), 1;
  }

  const Model models[] = {{.label = "base-size model", .path = base_model}, {.label = "test model", .path = test_model}};
  bool ok = true;
  for (const Model& model : models) ok = compare_transcription(model, worker, *library, input, args->rounds) && ok;
  for (const Model& model : models) ok = compare_first_load(model, worker, *library, args->rounds) && ok;
  return ok ? 0 : 1;
}
