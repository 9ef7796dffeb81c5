// The client of the cloud speech-to-text service's batch interface (version 2). A transcription converts the
// WAV file to 16 kHz mono 16-bit, uploads it, starts a pre-recorded job with every analysis on, polls the job
// every 300 ms for at most 120 s and turns the finished job into a TranscriptionOutput. There is no retry here:
// the hybrid engine decides whether to try again. Every call blocks (network, timer waits): run it on the
// blocking pool. The engine holds no per-call state and is safe from any number of threads at once.
//   auto engine = GladiaEngine::create(key, config);          // the base URL from ORLIX_GLADIA_BASE_URL
//   Result<TranscriptionOutput> out = (*engine)->transcribe(wav_path);
// The key goes only to the base URL's origin, and never over plain http to a host outside this machine; reply
// bodies are never logged nor put into errors (only their length is).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"
#include "orlix/net/http_client.h"
#include "orlix/net/web_socket.h"
#include "orlix/stt/gladia/gladia_live_request.h"
#include "orlix/stt/gladia/gladia_live_session.h"
#include "orlix/stt/gladia/gladia_records.h"
#include "orlix/stt/gladia/gladia_request.h"
#include "orlix/stt/hybrid/transcription_engine.h"

namespace orlix::stt {

// The root of the service's v2 interface, used when ORLIX_GLADIA_BASE_URL is unset or empty.
inline constexpr std::string_view kDefaultGladiaBaseUrl = "https://api.gladia.io/v2";

// ORLIX_GLADIA_BASE_URL when set to a non-empty UTF-8 value, else kDefaultGladiaBaseUrl.
std::string gladia_base_url_from_environment();

struct GladiaEngineOptions {
  std::string base_url;                       // empty: gladia_base_url_from_environment()
  std::shared_ptr<net::HttpClient> http;      // null: a client of the engine's own that follows no redirects
  time::SteadyClock* steady_clock = nullptr;  // the poll waits and limit; null: the system's steady clock
  const time::Clock* clock = nullptr;         // the results' creation time; null: the system clock
  // Opens the live sessions' WebSockets; null: one of the engine's own on a network thread of its own, made at
  // the first live start and kept while a session or the engine needs it.
  std::shared_ptr<net::WebSocketConnector> web_sockets;
  LiveTaskRunner live_tasks;  // where the live sessions' loops run
  std::optional<float> endpointing;  // the live sessions' end-of-speech delay in seconds; absent: 0.3
};

// Audio as read from a WAV file: interleaved 16-bit samples with the file's rate and channel count.
struct WavAudio {
  std::vector<std::int16_t> samples;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t channels = 0;
};

class GladiaEngine final : public TranscriptionEngine, public std::enable_shared_from_this<GladiaEngine> {
 public:
  static constexpr std::chrono::seconds kRequestTimeout{300};
  static constexpr std::chrono::seconds kProbeTimeout{5};
  static constexpr std::chrono::seconds kPollTimeout{120};
  static constexpr std::chrono::milliseconds kPollInterval{300};
  static constexpr int kLiveCreationAttempts = 4;
  static constexpr std::chrono::milliseconds kLiveCreationFirstDelay{400};
  static constexpr std::chrono::milliseconds kLiveCreationMaxDelay{5000};
  static constexpr float kDefaultLiveEndpointingSeconds = 0.3F;
  static constexpr std::uint8_t kLiveMaxSecondsWithoutEndpointing = 30;

  // Configuration "Failed to create HTTP client" when no client is given and none can be made.
  static Result<std::shared_ptr<GladiaEngine>> create(std::string api_key, TranscriptionConfig config,
                                                      GladiaEngineOptions options = {});

  // Upload, job start, polling and conversion; the first failure is returned unchanged (network errors with
  // the step's text, "Operation timed out: Transcription timed out" after 120 s of polling, the IO errors of
  // the audio steps).
  Result<TranscriptionOutput> transcribe(const std::filesystem::path& audio_path) override;
  // False for an empty key (no request) and when a HEAD of "{base}/transcription" gets no reply within 5 s;
  // otherwise true unless the reply is 401.
  bool is_available() override;
  // The 43 language codes the service accepts, "en" first.
  std::vector<std::string> supported_languages() const override;

  // The steps of transcribe(). upload_audio gives the uploaded file's "audio_url", start_transcription the
  // job's "result_url", poll_result the finished job. A result URL outside the base URL's origin fails with
  // network "Poll URL is not on the Gladia API host" before any request.
  Result<std::string> upload_audio(const std::filesystem::path& audio_path) const;
  Result<std::string> start_transcription(const std::string& audio_url) const;
  Result<gladia::TranscriptionResult> poll_result(const std::string& result_url) const;
  // Speaker paragraphs when two or more speakers were recognised, segments, chapters, entities, summary.
  TranscriptionOutput convert_result(gladia::TranscriptionResult result) const;

  // The configured language alone (trimmed, ASCII-lowercased, code switching off), else the code-switching
  // languages (trimmed, blanks dropped, lowercased; none left: absent) with the configured flag.
  gladia::LanguageConfig build_language_config() const;
  // The first Retry-After header as whole seconds, at most 30: a decimal count with an optional "+", blanks
  // around it allowed. Absent for none, 0, an HTTP date or anything else.
  static std::optional<std::chrono::seconds> parse_retry_after(const net::HttpHeaders& headers);

  // IO "Failed to open WAV: {reason}" (also for 0 channels or a rate of 0) and "Unsupported bit depth: {bits}".
  // Samples become 16-bit: 8-bit (b - 128) * 256, 24-bit >> 8, 32-bit >> 16, float clamped to [-1, 1] times
  // 32767 truncated. A data chunk that ends early gives the samples it holds.
  static Result<WavAudio> read_wav(const std::filesystem::path& path);
  // Each frame's sum divided by `channels`, truncated toward zero; a trailing partial frame counts as a frame.
  // A copy for 0 or 1 channel.
  static std::vector<std::int16_t> downmix_to_mono(std::span<const std::int16_t> samples, std::uint16_t channels);
  // Linear interpolation onto the 16 kHz grid; a copy at 16 kHz, nothing at 0 Hz.
  static std::vector<std::int16_t> resample_to_16khz(std::span<const std::int16_t> samples,
                                                     std::uint32_t sample_rate_hz);
  // A 44-byte header (PCM, 1 channel, 16 kHz, 16 bits) and the samples. IO "Failed to finalize WAV: {reason}"
  // when they do not fit a WAV file.
  static Result<std::vector<std::uint8_t>> create_wav_bytes(std::span<const std::int16_t> samples);

  // The body of a live session's creation: 16 kHz 16-bit mono PCM, the language config, every message kind,
  // the vocabulary (when it has a term) with custom vocabulary on, endpointing (0.3 s unless set) and 30 s.
  gladia::LiveSessionConfig build_live_session_config(std::optional<std::vector<std::string>> vocabulary) const;
  // Creates a live session at "{base}/live", opens its WebSocket and starts its two loops. Network errors:
  // "Failed to create live session: {}" (no reply after four attempts), "Live session creation failed ({status};
  // {n} response bytes)" (a status that is not retried, or a 429/5xx on the fourth attempt; retries wait the
  // Retry-After or 400, 800, 1600 ms), "Invalid live session response: {}" and "WebSocket connection failed: {}".
  // When `stop` fires the call gives up at its next step with net::cancelled_error(), having started no loop.
  // Configuration "Live sessions need an engine made by GladiaEngine::create" for an engine not held by a
  // shared_ptr.
  Result<std::unique_ptr<GladiaLiveSession>> start_live_session_with_vocabulary(
      std::optional<std::vector<std::string>> vocabulary, std::stop_token stop = {}) const;
  // The creation request with its retries; internal to start_live_session_with_vocabulary.
  Result<gladia::LiveSessionResponse> create_live_session_with_retry(const gladia::LiveSessionConfig& config,
                                                                     std::stop_token stop = {}) const;

  const std::string& base_url() const { return base_url_; }
  const TranscriptionConfig& config() const { return config_; }
  // The live session's end-of-speech delay in seconds, from the options; batch jobs do not read it.
  std::optional<float> endpointing() const { return endpointing_; }

  GladiaEngine(std::string api_key, TranscriptionConfig config, std::string base_url,
               std::shared_ptr<net::HttpClient> http, time::SteadyClock& steady_clock, const time::Clock& clock);

 private:
  friend class GladiaLiveSession;
  // The texts of one request's failures.
  struct Step {
    std::string_view no_reply;      // "{no_reply}: {transport failure}"
    std::string_view bad_status;    // "{bad_status} ({status}; {n} response bytes)"
    std::string_view reply_name;    // "Failed to parse Gladia {reply_name} response: ..." (logged)
    std::string_view invalid_body;  // "{invalid_body}: {parse error}"
  };
  // Sends `request` with the key; a transport failure (or a refused destination) is "{step}: {reason}".
  Result<net::HttpResponse> send(const Step& step, net::HttpRequest request,
                                 std::chrono::milliseconds timeout = kRequestTimeout, std::stop_token stop = {}) const;
  // As send(), with the transport failure's own text (no step prefix).
  Result<net::HttpResponse> send_keyed(net::HttpRequest request, std::chrono::milliseconds timeout,
                                       std::stop_token stop) const;
  std::shared_ptr<net::WebSocketConnector> web_socket_connector() const;
  // The reply's body text, or a network error for a status outside 2xx.
  Result<std::string> reply_text(const Step& step, net::HttpResponse response) const;

  std::string api_key_;
  TranscriptionConfig config_;
  std::string base_url_;
  std::shared_ptr<net::HttpClient> http_;
  time::SteadyClock& steady_clock_;
  const time::Clock& clock_;
  std::optional<float> endpointing_;
  std::chrono::seconds poll_timeout_ = kPollTimeout;
  bool sentiment_analysis_ = true;
  bool named_entity_recognition_ = true;
  bool summarization_ = true;
  bool chapterization_ = true;
  LiveTaskRunner live_tasks_;
  mutable std::mutex web_sockets_mu_;
  mutable std::shared_ptr<net::WebSocketConnector> web_sockets_;  // guarded by web_sockets_mu_
};

}  // namespace orlix::stt
