// An in-memory recogniser behind WhisperRuntime: loads count and can be made to fail, every run records its
// request and answers with the run the test scripted. An optional hook runs inside recognize() so a test can
// hold a run open, and a held run lasts until its request's stop, as the library's run ends at its next check.
// Safe from any thread.
//   auto runtime = std::make_shared<FakeWhisperRuntime>();
//   runtime->set_run({.segments = {{" Hello", 0, 150}}, .language = "en"});
//   auto engine = WhisperEngine::create(runtime, model_path, {});
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt::testing {

struct RecordedRequest {
  std::vector<float> samples;
  std::optional<std::string> initial_prompt;
  std::string language;
  bool token_timestamps = false;
};

class FakeWhisperRuntime final : public WhisperRuntime, public std::enable_shared_from_this<FakeWhisperRuntime> {
 public:
  FakeWhisperRuntime() { run_.segments = {{std::string(" Hello world."), 0, 150}}; run_.language = "en"; }

  Expected<std::shared_ptr<WhisperModelHandle>, ModelLoadFailure> load_model(const std::filesystem::path& path,
                                                                             std::stop_token) override {
    std::lock_guard lock(mu_);
    ++loads_;
    loaded_paths_.push_back(path);
    if (load_error_) return *load_error_;
    return std::shared_ptr<WhisperModelHandle>(std::make_shared<Model>(shared_from_this()));
  }

  void set_run(RecognitionRun run) {
    std::lock_guard lock(mu_);
    run_ = std::move(run);
  }
  void set_load_error(std::optional<std::string> name) {
    std::lock_guard lock(mu_);
    load_error_.reset();
    if (name) load_error_ = ModelLoadFailure{.name = std::move(*name)};
  }
  void set_load_failure(ModelLoadFailure failure) {
    std::lock_guard lock(mu_);
    load_error_ = std::move(failure);
  }
  // Runs inside every recognize(), before the scripted answer, outside the fake's lock.
  void set_on_recognize(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    on_recognize_ = std::move(hook);
  }

  // Every run from now on, after the hook, waits for its request's stop and then answers as a stopped run of the
  // library: a failure, no segments. A request that cannot be stopped fails at once instead of hanging the test.
  void hold_runs_until_stopped() {
    std::lock_guard lock(mu_);
    hold_until_stopped_ = true;
  }

  int loads() const {
    std::lock_guard lock(mu_);
    return loads_;
  }
  std::vector<std::filesystem::path> loaded_paths() const {
    std::lock_guard lock(mu_);
    return loaded_paths_;
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  class Model final : public WhisperModelHandle {
   public:
    explicit Model(std::shared_ptr<FakeWhisperRuntime> owner) : owner_(std::move(owner)) {}
    RecognitionRun recognize(const RecognitionRequest& request) override { return owner_->recognize(request); }

   private:
    std::shared_ptr<FakeWhisperRuntime> owner_;
  };

  RecognitionRun recognize(const RecognitionRequest& request) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      requests_.push_back({std::vector<float>(request.samples.begin(), request.samples.end()), request.initial_prompt,
                           request.language, request.token_timestamps});
      hook = on_recognize_;
    }
    if (hook) hook();
    std::unique_lock lock(mu_);
    if (hold_until_stopped_) {
      std::condition_variable_any never_notified;
      if (request.stop.stop_possible()) never_notified.wait(lock, request.stop, [] { return false; });
      return RecognitionRun{.return_code = kFailedToEncode};
    }
    return run_;
  }

  static constexpr int kFailedToEncode = 7;

  mutable std::mutex mu_;
  RecognitionRun run_;
  std::optional<ModelLoadFailure> load_error_;
  std::function<void()> on_recognize_;
  bool hold_until_stopped_ = false;
  int loads_ = 0;
  std::vector<std::filesystem::path> loaded_paths_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace orlix::stt::testing
