/*
 * Gives the caller its side of a live session: audio goes into a queue that the sender loop
 * drains, and updates come out of one that the reader loop fills. What is shared with those loops
 * lives in the link, which can outlive the session object. Stopping signals the sender, waits for
 * the reader to hand over its text, and polls the service over HTTP when that text is absent or
 * blank.
 */
#include "orlix/stt/gladia/gladia_live_session.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "gladia/gladia_live_link.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/net/url_encoding.h"
#include "orlix/stt/gladia/gladia_engine.h"
#include "orlix/stt/gladia/gladia_live_fields.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::string_view kGladiaLiveSessionLogTarget = "orlix_stt::gladia_live";
constexpr std::chrono::seconds kFallbackLimit{6};
constexpr std::chrono::milliseconds kFallbackPollInterval{250};

}  // namespace

GladiaLiveSession::GladiaLiveSession(std::shared_ptr<const GladiaEngine> engine,
                                     std::shared_ptr<detail::LiveSessionLink> link)
    : engine_(std::move(engine)), link_(std::move(link)) {}

GladiaLiveSession::~GladiaLiveSession() {
  // The end of the audio: the sender sends "stop_recording" and ends. What the reader still has is dropped.
  link_->audio.close();
  link_->updates.close();
  link_->final_text.close();
}

const std::string& GladiaLiveSession::session_id() const { return link_->session_id; }

Status GladiaLiveSession::send_audio(std::vector<std::int16_t> block, std::stop_token stop) {
  if (!link_->audio.send(std::move(block), std::move(stop))) return Error::transcription("Live session closed");
  return {};
}

std::optional<LiveTranscriptUpdate> GladiaLiveSession::try_recv_partial() {
  // A token that is already stopped turns the waiting receive into a poll.
  std::stop_source now;
  now.request_stop();
  return link_->updates.receive(now.get_token());
}

ChangeNotifier::Waiter GladiaLiveSession::watch_updates() { return link_->updates.arrivals().register_waiter(); }

Result<std::string> GladiaLiveSession::stop_and_get_final() {
  const auto& id = link_->session_id;
  const std::chrono::milliseconds grace = gladia::resolve_live_stop_grace_delay();
  // The wait comes before the stop signal, so audio that arrives meanwhile is still queued and
  // sent.
  if (grace.count() != 0) {
    log::debug(kGladiaLiveSessionLogTarget, "[{}] Waiting {}ms before stop_recording to flush trailing audio", log::untrusted(id),
               grace.count());
    link_->clock.sleep_until(link_->clock.now() + grace, link_->shutdown);
  }
  if (!stop_sent_) {
    stop_sent_ = true;
    // The flag must be set before the wake: a sender woken without it would take the missing block
    // for a closed queue and skip the draining.
    link_->stop_requested.store(true);
    link_->sender_wake.request_stop();
  }
  // The reader hands over one text at most, so a second call gets an error, though only after its
  // own grace wait.
  if (final_taken_) return Error::transcription("Session already stopped");
  final_taken_ = true;

  // The limit comes to 2750 + 1750 + 12000 + 10000 = 26500 ms.
  const auto deadline = link_->clock.now() + detail::LiveSessionLink::kReaderEndLimit;
  const auto handed_over = link_->reader_done.get_token();
  if (link_->clock.sleep_until(deadline, handed_over) && !handed_over.stop_requested()) {
    log::warn(kGladiaLiveSessionLogTarget, "[{}] The live reader did not finish within {}ms of the stop; ending it", log::untrusted(id),
              detail::LiveSessionLink::kReaderEndLimit.count());
    // This ends the reader's read or wait, after which it hands over what it has, so the receive
    // below still gets its text or a closed channel.
    link_->reader_stop.request_stop();
  }
  auto text = link_->final_text.receive();
  if (!text) {
    log::warn(kGladiaLiveSessionLogTarget, "[{}] Final transcript websocket channel closed; trying HTTP fallback", log::untrusted(id));
    return fetch_final_fallback();
  }
  const std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) {
    log::warn(kGladiaLiveSessionLogTarget, "[{}] Received empty final transcript from websocket; trying HTTP fallback",
              log::untrusted(id));
    return fetch_final_fallback();
  }
  return std::string(trimmed);
}

// Asks for the job's result until it holds text, reports a failure or the time is up. A failed
// request or an unreadable reply ends the polling at once, without another try.
Result<std::string> GladiaLiveSession::fetch_final_fallback() const {
  static constexpr GladiaEngine::Step kStep{"Live final fallback request failed", "Live final fallback failed", "",
                                            ""};
  // The id comes from the service's reply: encoded, it stays one path segment.
  const std::string url = engine_->base_url() + "/live/" + net::percent_encode_path_segment(link_->session_id);
  time::SteadyClock& clock = link_->clock;
  const auto started = clock.now();
  for (;;) {
    auto response = engine_->send(kStep, {.method = net::HttpMethod::Get, .url = url}, GladiaEngine::kRequestTimeout,
                                  link_->shutdown);
    if (!response) return response.error();
    auto text = engine_->reply_text(kStep, std::move(*response));
    if (!text) return text.error();
    auto parsed = json::parse_value(*text);
    if (!parsed) {
      const json::JsonError* e = parsed.error().json_error();
      return Error::network(fmt::format("Live final fallback parse failed: {} ({} response bytes)",
                                        e != nullptr ? e->to_string() : parsed.error().to_string(), text->size()));
    }
    const json::Value& reply = *parsed;
    // Text is looked for before the status, so a reply that carries it succeeds whatever its
    // status says.
    if (auto final_text = gladia::extract_live_job_final_text(reply)) return std::move(*final_text);
    // A missing status, or one that is not a string, counts as "unknown" and keeps the polling
    // going.
    std::string status = "unknown";
    if (reply.is_object()) {
      if (const auto found = reply.find("status"); found != reply.end() && found->is_string()) {
        status = text::to_ascii_lowercase(found->get_ref<const std::string&>());
      }
    }
    if (status == "failed" || status == "error") {
      std::string reason = "unknown live error";
      if (const auto found = reply.find("error"); found != reply.end() && found->is_string()) {
        reason = found->get<std::string>();
      }
      return Error::transcription(fmt::format("Live final fallback reported failure: {}", reason));
    }
    // The limit is checked only after a reply, so at least one request is made and a slow one can
    // run past the 6 s.
    if (clock.now() - started >= kFallbackLimit) {
      return Error::timeout(fmt::format("Live final fallback timed out after {}s", kFallbackLimit.count()));
    }
    if (!clock.sleep_until(clock.now() + kFallbackPollInterval, link_->shutdown) ||
        link_->shutdown.stop_requested()) {
      return Error::network("Stopped polling the live result: the application is shutting down");
    }
  }
}

}  // namespace orlix::stt
