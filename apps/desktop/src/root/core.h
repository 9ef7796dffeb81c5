// The composition root of the application core: the one place that builds the runtime, registers every
// command, runs the window-less start-up into the application state and constructs the dispatcher over it.
// The desktop application, orlix-cli and the tests all build through it, so a new service or command group is
// wired once; they differ only in the platform services they hand in.
//   app::Core core({});
//   if (auto started = core.start(platform, std::move(audio_factory)); !started) return fail(started.error());
//   core.dispatcher()->dispatch_or_answer(std::move(invocation));
// The platform objects handed to start() must outlive the core. Destroying the core ends the runtime's tasks
// first, then releases the state, then the audio factory (which waits for an audio thread to secure a capture
// still running).
#pragma once

#include <functional>
#include <memory>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "app/runtime.h"
#include "app/startup.h"
#include "ask/ask_models.h"
#include "commands/registry.h"
#include "orlix/core/result.h"
#include "platform/platform.h"

namespace orlix::app {

struct CoreOptions {
  RuntimeOptions runtime{};
  // Registers commands beside the front end's own (the diagnostics of a tool); none by default.
  std::function<void(commands::CommandRegistry&)> register_extra_commands;
  // The speech-recognition library for local transcription; null: local runs fail to load a model.
  std::shared_ptr<stt::WhisperRuntime> whisper_runtime;
  // The runtime of the local embedding and reranking models; null: every model load fails.
  std::shared_ptr<ai::ModelRunner> model_runner;
};

// Gives `deps` the sync engine's runtime and account cleanup where it has none yet; start() does it for the
// state it builds, tests over a prepared state call it themselves.
void add_sync_engine(AppStateDeps& deps);

class Core {
 public:
  // The runtime and every command's handler; nothing is started and no command is served yet.
  explicit Core(CoreOptions options = {});
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // The window-less start-up (storage layout, folders, database and migrations, recovery, state), then the
  // microphone and the transcription service of the saved settings. On success the dispatcher serves every
  // command; the error is that of the first fatal step, already logged. Call once.
  Status start(const platform::Platform& platform, std::unique_ptr<contracts::AudioServiceFactory> audio_factory,
               StartupOptions startup = {});
  // Serves commands over a state built elsewhere (tests over a prepared database). Call once, instead of
  // start().
  void start_with_state(const platform::Platform& platform, SharedState state);

  Runtime& runtime() { return runtime_; }
  // Ask's shared embedding and reranking models.
  const std::shared_ptr<ask::AskModels>& ask_models() const { return ask_models_; }
  const commands::CommandRegistry& registry() const { return registry_; }
  // Null until started.
  AppHandle* app() { return handle_.get(); }
  commands::Dispatcher* dispatcher() { return dispatcher_.get(); }

  // Stops taking work and waits for running tasks (see Runtime::shutdown). Idempotent.
  void shutdown() { runtime_.shutdown(); }

 private:
  Runtime runtime_;
  std::shared_ptr<stt::WhisperRuntime> whisper_runtime_;
  std::shared_ptr<ask::AskModels> ask_models_;
  commands::CommandRegistry registry_;
  std::unique_ptr<contracts::AudioServiceFactory> audio_factory_;
  std::unique_ptr<AppHandle> handle_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
};

}  // namespace orlix::app
