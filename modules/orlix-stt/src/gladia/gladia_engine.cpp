/*
 * Turns a local audio file into a transcription through Gladia's HTTP API. The audio is converted
 * and uploaded, a job is started with the address the upload returned, and the address the job
 * returned is polled until a result, an error, the time limit or a shutdown. Each step needs the
 * address from the one before, and the first failure ends the run. Requests go through send, which
 * words failures with the texts of the step's Step, and send_keyed, which adds the key. Replies
 * then go through reply_text for the status and read_reply for the JSON.
 */
#include "orlix/stt/gladia/gladia_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/json/convert.h"
#include "orlix/net/curl_http_client.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::string_view kGladiaEngineLogTarget = "orlix_stt::gladia";
constexpr std::string_view kKeyHeader = "x-gladia-key";
constexpr std::string_view kFallbackFileName = "audio.wav";

// An API key that would not survive as a header value: control characters other than tab.
bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    // char may be signed: without the cast a byte such as 0xC3 would be negative and count as a
    // control character.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// A duration as a debugging aid shows it: "12.403518s", "250ms", "17µs", "900ns".
std::string duration_text(time::SteadyClock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  const auto with_fraction = [](long long whole, long long fraction, int digits, std::string_view unit) {
    // Pads the fraction to its full width so that its leading zeros survive: 1050000000 ns is 1
    // and 50000000, written "1.050000000" and then cut to "1.05". Unpadded it would read as 1.5.
    std::string text = fmt::format("{}.{:0{}}", whole, fraction, digits);
    while (text.back() == '0') text.pop_back();
    // A fraction of zeros only is stripped down to the point, which also keeps the loop away from
    // the whole part: "250.000000" becomes "250." and then "250".
    if (text.back() == '.') text.pop_back();
    return text + std::string(unit);
  };
  // Picks the largest unit that gives a whole part of at least 1, so 999999999 ns is still shown
  // as "999.999999ms".
  if (ns >= 1'000'000'000) return with_fraction(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return with_fraction(ns / 1'000'000, ns % 1'000'000, 6, "ms");
  if (ns >= 1'000) return with_fraction(ns / 1'000, ns % 1'000, 3, "µs");
  return fmt::format("{}ns", ns);
}

// The upload's file name: the path's last component when it is UTF-8.
std::string upload_file_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // The name is empty for a path that ends in a separator.
  if (name.empty() || !text::utf8::is_valid(name)) return std::string(kFallbackFileName);
  return name;
}

}  // namespace

namespace {

// Handed out by supported_languages as it stands. build_language_config does not check a
// configured language against it, so a code missing here is still sent.
constexpr std::string_view kSupportedLanguages[] = {
    "en", "fr", "de", "es", "it", "pt", "nl", "pl", "ru", "zh", "ja", "ko", "ar", "hi", "bn",
    "vi", "id", "th", "tr", "cs", "da", "fi", "el", "he", "hu", "no", "ro", "sk", "sv", "uk",
    "bg", "ca", "hr", "lt", "lv", "ms", "sl", "sr", "et", "af", "sw", "tl", "zu"};

}  // namespace

std::string gladia_base_url_from_environment() {
  const char* value = std::getenv("ORLIX_GLADIA_BASE_URL");
  // The null test has to come first, as the others read the string. A variable that is set but
  // empty counts as not set.
  if (value == nullptr || *value == '\0' || !text::utf8::is_valid(value)) return std::string(kDefaultGladiaBaseUrl);
  return value;
}

// Trailing slashes are dropped from the base address because the steps append paths that start
// with one: a base ending in "/v2//" would otherwise give "/v2///upload".
GladiaEngine::GladiaEngine(std::string api_key, TranscriptionConfig config, std::string base_url,
                           std::shared_ptr<net::HttpClient> http, time::SteadyClock& steady_clock,
                           const time::Clock& clock)
    : api_key_(std::move(api_key)),
      config_(std::move(config)),
      base_url_(std::move(base_url)),
      http_(std::move(http)),
      steady_clock_(steady_clock),
      clock_(clock) {
  while (base_url_.ends_with('/')) base_url_.pop_back();
}

// Fills in whatever the options leave out: the client, the base address and both clocks. A client
// passed in keeps its own redirect setting, as the limit below applies only to the one made here.
Result<std::shared_ptr<GladiaEngine>> GladiaEngine::create(std::string api_key, TranscriptionConfig config,
                                                           GladiaEngineOptions options) {
  if (!options.http) {
    // A redirect would carry the key's header to wherever it points: none is followed.
    auto client = net::CurlHttpClient::create({.user_agent = "Orlix", .max_redirects = 0});
    if (!client) return Error::network("Failed to create HTTP client");
    options.http = std::move(*client);
  }
  // An address in the options wins over the environment variable, which wins over the built-in
  // default.
  if (options.base_url.empty()) options.base_url = gladia_base_url_from_environment();
  time::SteadyClock& steady_clock =
      options.steady_clock != nullptr ? *options.steady_clock : time::system_steady_clock();
  const time::Clock& clock = options.clock != nullptr ? *options.clock : time::system_clock();
  auto engine = std::make_shared<GladiaEngine>(std::move(api_key), std::move(config), std::move(options.base_url),
                                               std::move(options.http), steady_clock, clock);
  // These are not constructor parameters, so they have to be set before the engine is handed out.
  engine->web_sockets_ = std::move(options.web_sockets);
  engine->live_tasks_ = std::move(options.live_tasks);
  engine->endpointing_ = options.endpointing;
  return engine;
}

std::vector<std::string> GladiaEngine::supported_languages() const {
  return {std::begin(kSupportedLanguages), std::end(kSupportedLanguages)};
}

// Both checks run before the key is added and before anything is sent, so a refused request never
// reaches the client. Requests that need the key should go through here; a direct call to http_
// would skip the checks.
Result<net::HttpResponse> GladiaEngine::send_keyed(net::HttpRequest request, std::chrono::milliseconds timeout,
                                                   std::stop_token stop) const {
  if (!net::may_send_credentials(request.url)) {
    return Error::network("refusing to send the Gladia key over plain http to a host outside this machine");
  }
  // The message leaves the key out, since errors can end up in logs.
  if (!is_valid_header_value(api_key_)) return Error::network("the Gladia key is not a valid header value");
  request.headers.push_back({std::string(kKeyHeader), api_key_});
  request.timeout = timeout;
  return http_->send(request, std::move(stop));
}

// Fails only when there is no reply at all. A reply with a status such as 500 comes back as a
// success, and the caller has to judge it: the three steps with reply_text, is_available by
// itself.
Result<net::HttpResponse> GladiaEngine::send(const Step& step, net::HttpRequest request,
                                             std::chrono::milliseconds timeout, std::stop_token stop) const {
  auto response = send_keyed(std::move(request), timeout, std::move(stop));
  if (!response) return Error::network(fmt::format("{}: {}", step.no_reply, net::failure_text(response.error())));
  return response;
}

Result<std::string> GladiaEngine::reply_text(const Step& step, net::HttpResponse response) const {
  // Reply bodies may echo what was sent: only their length goes into errors and logs.
  std::string text = text::utf8::replace_invalid(response.body);
  // Anything outside 200 to 299 is a failure, a redirect that was not followed included. The size
  // reported is that of the text after invalid UTF-8 was replaced, which can differ from the bytes
  // received.
  if (response.status < 200 || response.status > 299) {
    return Error::network(
        fmt::format("{} ({}; {} response bytes)", step.bad_status, net::status_text(response.status), text.size()));
  }
  return text;
}

namespace {

// Reads a reply record; a failure is logged with the body's length and returned as "{invalid_body}: {reason}".
template <class T>
Result<T> read_reply(std::string_view reply_name, std::string_view invalid_body, std::string_view text,
                     Result<T> (*read)(std::string_view)) {
  // The reader is passed in as a function, so one helper serves the upload, job and poll replies
  // and all three fail in the same form.
  auto parsed = read(text);
  if (parsed) return parsed;
  // Prefers the JSON error's own text and falls back to the general one when the failure is of
  // another kind.
  const json::JsonError* e = parsed.error().json_error();
  const std::string reason = e != nullptr ? e->to_string() : parsed.error().to_string();
  log::error(kGladiaEngineLogTarget, "Failed to parse Gladia {} response: {} ({} response bytes)", reply_name,
             log::untrusted(reason), text.size());
  return Error::network(fmt::format("{}: {}", invalid_body, reason));
}

}  // namespace

Result<std::string> GladiaEngine::upload_audio(const std::filesystem::path& audio_path) const {
  // The texts are, in order, for no reply, a bad status, the reply's name in the log and a body
  // that cannot be read.
  static constexpr Step kStep{"Failed to upload", "Upload failed", "upload", "Invalid upload response"};
  auto audio = read_wav(audio_path);
  if (!audio) return audio.error();
  log::debug(kGladiaEngineLogTarget, "Original audio: {}Hz, {} channels, {} samples", audio->sample_rate_hz, audio->channels,
             audio->samples.size());
  // Downmixing has to come first: resampling blends neighbouring samples, and in interleaved
  // stereo those belong to different channels. The rate passed on is still the file's, which the
  // downmix leaves unchanged.
  const std::vector<std::int16_t> resampled =
      resample_to_16khz(downmix_to_mono(audio->samples, audio->channels), audio->sample_rate_hz);
  // The factor is computed in float, so a recording too short to leave any samples logs inf or
  // nan, where an integer division by zero would be undefined.
  log::debug(kGladiaEngineLogTarget, "Resampled audio: 16000Hz, 1 channel, {} samples ({}x smaller)", resampled.size(),
             static_cast<float>(audio->samples.size()) / static_cast<float>(resampled.size()));
  auto wav = create_wav_bytes(resampled);
  if (!wav) return wav.error();

  net::HttpRequest request{.method = net::HttpMethod::Post, .url = base_url_ + "/upload"};
  // The part holds the converted WAV but carries the original file's name, so a name with another
  // extension still goes out as audio/wav.
  request.form.push_back({.name = "audio",
                          .value = std::string(wav->begin(), wav->end()),
                          .file_name = upload_file_name(audio_path),
                          .content_type = "audio/wav"});
  auto response = send(kStep, std::move(request));
  if (!response) return response.error();
  auto text = reply_text(kStep, std::move(*response));
  if (!text) return text.error();
  auto upload = read_reply(kStep.reply_name, kStep.invalid_body, *text, &gladia::read_upload_response);
  if (!upload) return upload.error();
  return std::move(upload->audio_url);
}

// Returns the address to poll, not a transcription; poll_result checks that address before using
// it.
Result<std::string> GladiaEngine::start_transcription(const std::string& audio_url) const {
  static constexpr Step kStep{"Failed to start transcription", "Transcription request failed", "transcription",
                              "Invalid transcription response"};
  gladia::PreRecordedRequest body{
      .audio_url = audio_url,
      .language_config = build_language_config(),
      .diarization = config_.maximum_quality,
      .custom_vocabulary = config_.custom_vocabulary,
  };
  // The diarization settings go along only when diarization is on, which here depends on
  // maximum_quality alone.
  if (body.diarization) body.diarization_config = gladia::DiarizationConfig{};
  // The four switches are set only when on; when off, the request's fields keep their defaults.
  if (sentiment_analysis_) body.sentiment_analysis = true;
  if (named_entity_recognition_) body.named_entity_recognition = true;
  if (summarization_) body.summarization = true;
  if (chapterization_) body.chapterization = true;

  net::HttpRequest request{.method = net::HttpMethod::Post, .url = base_url_ + "/pre-recorded"};
  net::set_json_body(request, json::to_text(body));
  auto response = send(kStep, std::move(request));
  if (!response) return response.error();
  auto text = reply_text(kStep, std::move(*response));
  if (!text) return text.error();
  auto job = read_reply(kStep.reply_name, kStep.invalid_body, *text, &gladia::read_transcription_response);
  if (!job) return job.error();
  return std::move(job->result_url);
}

Result<gladia::TranscriptionResult> GladiaEngine::poll_result(const std::string& result_url) const {
  static constexpr Step kStep{"Failed to poll result", "Poll failed", "poll", "Invalid poll response"};
  // The job reply names the poll address; the key goes nowhere but the service's own origin.
  if (!net::same_origin(base_url_, result_url)) return Error::network("Poll URL is not on the Gladia API host");
  // Taken from the steady clock, so a change of the system time neither shortens nor stretches the
  // wait.
  const auto started = steady_clock_.now();
  for (;;) {
    // Looked at before each request, not during one, so the whole wait can exceed the limit by one
    // pause and one request.
    if (steady_clock_.now() - started > poll_timeout_) return Error::timeout("Transcription timed out");
    // No retry: one lost reply or bad status ends the polling, even if the job is still running.
    auto response = send(kStep, {.method = net::HttpMethod::Get, .url = result_url});
    if (!response) return response.error();
    auto text = reply_text(kStep, std::move(*response));
    if (!text) return text.error();
    auto poll = read_reply(kStep.reply_name, kStep.invalid_body, *text, &gladia::read_poll_response);
    if (!poll) return poll.error();
    log::debug(kGladiaEngineLogTarget, "Poll status: {}", log::untrusted(poll->status));
    // The status alone is not enough, as the result is optional in the reply and "done" without it
    // is an error.
    if (poll->status == "done") {
      if (poll->result) return std::move(*poll->result);
      log::error(kGladiaEngineLogTarget, "Gladia returned 'done' but no result field ({} response bytes)", text->size());
      return Error::network("Done but no result");
    }
    // Any status other than "done" and "error", an unknown one included, counts as still running
    // and is polled again until the time limit.
    if (poll->status == "error") {
      log::error(kGladiaEngineLogTarget, "Gladia transcription returned an error status ({} response bytes)", text->size());
      return Error::network("Transcription failed on Gladia");
    }
    // The pause comes last, so a job that is already finished returns at once. A false return
    // means the sleep was ended by a shutdown.
    if (!steady_clock_.sleep_for(kPollInterval)) {
      return Error::network("Stopped polling the transcription: the application is shutting down");
    }
  }
}

Result<TranscriptionOutput> GladiaEngine::transcribe(const std::filesystem::path& audio_path) {
  log::info(kGladiaEngineLogTarget, "Transcribing file with Gladia (upload)");
  // Started before the upload, so the time logged covers the conversion, the upload and the wait
  // for the job.
  const auto started = steady_clock_.now();
  auto audio_url = upload_audio(audio_path);
  if (!audio_url) return audio_url.error();
  log::debug(kGladiaEngineLogTarget, "Audio upload completed");
  auto result_url = start_transcription(*audio_url);
  if (!result_url) return result_url.error();
  log::debug(kGladiaEngineLogTarget, "Transcription job started");
  auto result = poll_result(*result_url);
  if (!result) return result.error();
  log::info(kGladiaEngineLogTarget, "Transcription completed in {}", duration_text(steady_clock_.now() - started));
  return convert_result(std::move(*result));
}

bool GladiaEngine::is_available() {
  // Without a key the answer is no, and no request is made.
  if (api_key_.empty()) return false;
  // Only the first text is needed, because the reply goes neither to reply_text nor to read_reply.
  static constexpr Step kStep{"Gladia API not available", "", "", ""};
  auto response = send(kStep, {.method = net::HttpMethod::Head, .url = base_url_ + "/transcription"}, kProbeTimeout);
  if (!response) {
    log::warn(kGladiaEngineLogTarget, "{}", log::untrusted(response.error().message()));
    return false;
  }
  // Only a 401 counts as unavailable. A 404 or a 500 still gives true, so true means that the
  // service answered and did not reject the key with 401, not that a transcription will succeed.
  return response->status != 401;
}

}  // namespace orlix::stt
