#include "app/app_state.h"

#include <system_error>
#include <utility>

#include "app/logging.h"
#include "app/model_host.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/file_downloader.h"
#include "orlix/net/network_io_thread.h"
#include "orlix/stt/whisper/whisper_model.h"

namespace orlix::app {

namespace {

std::shared_ptr<auth::AuthStore> make_auth_store(const AppStateDeps& deps) {
  return std::make_shared<auth::AuthStore>(auth::AuthStoreOptions{
      .credentials = deps.credentials,
      .legacy_transport_cache_file = deps.legacy_transport_cache_file,
      .clock = deps.clock,
      .steady_clock = deps.steady_clock,
  });
}

}  // namespace

AppState::AppState(AppStateDeps deps)
    : clock_(deps.clock),
      steady_clock_(deps.steady_clock != nullptr ? deps.steady_clock : &time::system_steady_clock()),
      shutdown_(deps.shutdown),
      action_plans_(std::make_unique<tasks::ActionPlanRegistry>(*steady_clock_)),
      db_(std::move(deps.db)),
      recordings_dir_(std::move(deps.recordings_dir)),
      auth_store_(make_auth_store(deps)),
      audio_input_(std::make_unique<AudioInput>(deps.audio_factory, recordings_dir_)),
      capture_(std::make_unique<CaptureCoordinator>(deps.account ? std::move(deps.account) : auth_store_,
                                                    *deps.clock, *steady_clock_)),
      live_sessions_(std::move(deps.live_sessions)),
      ensure_note_embeddings_(std::move(deps.ensure_note_embeddings)),
      ensure_single_note_embedding_(std::move(deps.ensure_single_note_embedding)),
      account_sync_cleanup_(std::move(deps.account_sync_cleanup)),
      sync_runtime_(deps.sync_runtime ? std::move(deps.sync_runtime) : std::make_shared<SyncRuntime>()),
      sync_locks_dir_(std::move(deps.sync_locks_dir)),
      credentials_(deps.credentials) {
  user_ = SessionUser{.name = "Default User", .email = std::nullopt, .id = 1, .created_at = deps.clock->now()};
  log::info(kAppTarget, "Initialized session for user: {} (id={})", user_.name, user_.id);

  std::error_code ec;
  std::filesystem::create_directories(recordings_dir_, ec);
  if (ec) {
    log::warn(kAppTarget, "Failed to create recordings directory {}: {}", text::quoted(recordings_dir_),
              error::describe_io_error(ec));
  } else {
    log::info(kAppTarget, "Using recordings directory at {}", text::quoted(recordings_dir_));
  }

  audio_input_->start();

  // The local model is the base size, used when it has been downloaded; no cloud key is ever configured here.
  std::optional<std::string> model_path;
  if (deps.storage_layout && stt::model_exists(stt::WhisperModel::Base, deps.storage_layout->models_dir)) {
    model_path = (deps.storage_layout->models_dir / stt::model_entry(stt::WhisperModel::Base).file_name).string();
  }
  if (deps.storage_layout) models_dir_ = deps.storage_layout->models_dir;
  auto whisper_runtime = deps.transcription_engine.whisper_runtime;
  stt::HybridEngineDeps engine_deps = std::move(deps.transcription_engine);
  if (engine_deps.steady_clock == nullptr) engine_deps.steady_clock = deps.steady_clock;
  if (engine_deps.clock == nullptr) engine_deps.clock = deps.clock;
  transcription_engine_deps_ = engine_deps;
  auto service = transcription::TranscriptionService::try_new(
      transcription::TranscriptionServiceConfig{.whisper_model_path = std::move(model_path)}, std::move(engine_deps));
  if (service) {
    const bool local = service->has_local_model();
    log::info(kAppTarget,
              "Desktop batch transcription service initialized stt.mode=batch stt.path={} "
              "stt.direct_feature_enabled=false stt.direct_keys_allowed=false stt.has_local_fallback={}",
              local ? "local_whisper" : "unavailable", local);
  } else {
    log::warn(kAppTarget,
              "Desktop transcription service unavailable stt.mode=batch stt.path=unavailable "
              "stt.direct_feature_enabled=false stt.direct_keys_allowed=false");
  }

  replace_transcription_service(std::move(service));

  // The slot stays empty: no key for a direct language-model client is read from anywhere.
  log::warn(kAppTarget,
            "Direct AI processor unavailable (GEMINI_API_KEY not set). Cloud formatter via backend can still be used "
            "when authenticated.");

  log::debug(kAppTarget, "Live transcription not available (requires GLADIA_API_KEY)");

  auto http = deps.http ? std::move(deps.http) : std::make_shared<net::CurlHttpClient>();
  cloud_client_ = std::make_unique<cloud::CloudClient>(cloud::CloudClient::from_environment(http, deps.steady_clock));
  cloud_live_ = make_cloud_live(deps, *cloud_client_);
  live_sessions_.insert(live_sessions_.begin(), cloud_live_);

  agent_ = std::make_unique<AgentServices>(AgentServicesDeps{
      .layout = std::move(deps.storage_layout),
      .clock = *deps.clock,
      .steady_clock = deps.steady_clock ? *deps.steady_clock : time::system_steady_clock(),
      .live_transcription = std::move(deps.live_transcription),
      .cloud_live_transcription =
          deps.cloud_live_transcription ? std::move(deps.cloud_live_transcription) : cloud_live_,
  });

  log::info(kAppTarget, "Auth store initialized");
  whisper_model_downloader_ = std::make_unique<stt::WhisperModelDownloader>(
      std::make_shared<net::FileDownloader>(std::move(http)),
      deps.model_base_url.empty() ? model_base_url_from_environment() : std::move(deps.model_base_url),
      std::move(whisper_runtime));
}

std::shared_ptr<cloud_live::CloudLiveTranscriptionManager> AppState::make_cloud_live(const AppStateDeps& deps,
                                                                                    const cloud::CloudClient& cloud) {
  // The connector owns its network thread and the manager its connector: the manager ends its tasks before its
  // connector goes, so no connect or socket of a task outlives the thread, whoever drops the manager last.
  std::shared_ptr<net::WebSocketConnector> connector = deps.web_sockets;
  if (!connector) connector = std::make_shared<net::BeastWebSocketConnector>(std::make_shared<net::NetworkIoThread>());
  // The sessions' waits run on the runtime's clock, as the transcription engine's do. Their tasks run on threads
  // of their own, never on the blocking pool: the start waits for its provider task from a task of that pool,
  // and a session's loops live as long as the capture. They end when the session is aborted, not when the
  // runtime shuts down, so they are not joined with the runtime's threads.
  time::SteadyClock* clock = transcription_engine_deps_.steady_clock ? transcription_engine_deps_.steady_clock
                             : deps.steady_clock                      ? deps.steady_clock
                                                                      : &time::system_steady_clock();
  return std::make_shared<cloud_live::CloudLiveTranscriptionManager>(
      cloud_live::CloudLiveDeps{.cloud = cloud, .connector = std::move(connector), .clock = *clock,
                                .spawn = live_transcript::detached_thread_spawner(),
                                .shutdown = deps.shutdown});
}

std::shared_ptr<const transcription::TranscriptionService> AppState::transcription_service() const {
  MutexLock lock(transcription_mu_);
  return transcription_service_;
}

void AppState::replace_transcription_service(std::shared_ptr<const transcription::TranscriptionService> service) const {
  std::shared_ptr<const transcription::TranscriptionService> previous;
  MutexLock lock(transcription_mu_);
  previous = std::exchange(transcription_service_, std::move(service));
}

AppState::~AppState() = default;

}  // namespace orlix::app
