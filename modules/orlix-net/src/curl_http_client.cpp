#include "orlix/net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "curl_error.h"
#include "curl_library.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/net/cancellation.h"
#include "url_for_log.h"

namespace orlix::net {
namespace {

// How long one wait for socket activity may last before the loop looks again; a stop request wakes it sooner.
constexpr int kPollIntervalMs = 1000;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// A form's file part, read from disk piece by piece while curl sends it. Lives until the transfer is over.
struct FormFileSource {
  std::FILE* file = nullptr;
  std::filesystem::path path;
  std::uint64_t remaining = 0;
  bool came_short = false;  // the file ended before its declared length

  ~FormFileSource() {
    if (file != nullptr) std::fclose(file);
  }
};

size_t read_form_file(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<FormFileSource*>(user);
  const auto want = static_cast<size_t>(std::min<std::uint64_t>(size * count, source->remaining));
  if (want == 0) return 0;
  const size_t got = std::fread(buffer, 1, want, source->file);
  source->remaining -= got;
  if (got == 0) {
    source->came_short = true;
    return CURL_READFUNC_ABORT;
  }
  return got;
}

// Curl rewinds a part when it must send it again (an authentication round or a redirect).
int seek_form_file(void* user, curl_off_t offset, int origin) {
  auto* source = static_cast<FormFileSource*>(user);
  if (origin != SEEK_SET || std::fseek(source->file, static_cast<long>(offset), SEEK_SET) != 0) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  return CURL_SEEKFUNC_OK;
}

// Removes the easy handle from the multi handle before either is cleaned up.
class MultiMembership {
 public:
  MultiMembership(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { curl_multi_add_handle(multi_, easy_); }
  ~MultiMembership() { curl_multi_remove_handle(multi_, easy_); }
  MultiMembership(const MultiMembership&) = delete;
  MultiMembership& operator=(const MultiMembership&) = delete;

 private:
  CURLM* multi_;
  CURL* easy_;
};

// How many idle transfer engines a client keeps, with their open connections, for the calls that follow.
constexpr std::size_t kMaxIdleTransfers = 4;

// True when libcurl's process-wide set-up succeeded (it runs once; later calls report the first outcome).
bool init_curl_once() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

// What one exchange accumulates while curl runs; the callbacks below receive it as their user pointer.
struct Exchange {
  const HttpStreamSink* sink = nullptr;
  std::stop_token stop;
  bool follows_redirects = false;
  HttpResponse head;
  bool head_delivered = false;

  // Whether the head just read is the reply's own, not an interim one or a redirect curl goes on to follow.
  bool head_is_final() const {
    if (head.status < 200) return false;
    return !follows_redirects || head.status < 300 || head.status > 399 || !find_header(head.headers, "Location");
  }

  void deliver_head() {
    if (head_delivered) return;
    head_delivered = true;
    if (sink->on_head) sink->on_head(head);
  }
};

// Each status line starts a new response (a redirect, "100 Continue"), so it resets what came before.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    exchange->head = {};
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      const auto code = line.substr(space + 1);
      std::from_chars(code.data(), code.data() + code.size(), exchange->head.status);
    }
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    exchange->head.headers.push_back(
        {std::string(text::trim_ascii_white_space(line.substr(0, colon))),
         std::string(text::trim_ascii_white_space(line.substr(colon + 1)))});
  } else if (text::trim_ascii_white_space(line).empty() && exchange->head_is_final()) {
    // The header block ended: the sink judges the head now, so a reply it refuses by its declared length
    // is stopped before its body is awaited.
    exchange->deliver_head();
  }
  return size * count;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->deliver_head();
  if (exchange->sink->on_chunk) exchange->sink->on_chunk(std::string_view(data, size * count));
  return size * count;
}

// Aborts the transfer between polls when the stop token fires; curl calls it often while data flows.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->stop.stop_requested() ? 1 : 0;
}

}  // namespace

// A multi handle keeps the connections of its finished transfers (and their DNS answers) for the next
// transfer it runs. One thread uses a multi handle at a time: a call takes one out, and puts it back after.
class CurlHttpClient::IdleTransfers {
 public:
  ~IdleTransfers() {
    for (CURLM* multi : idle_) curl_multi_cleanup(multi);
  }

  // An idle multi handle, or a new one; null when curl cannot make one.
  std::unique_ptr<CURLM, MultiDeleter> take() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        CURLM* multi = idle_.back();
        idle_.pop_back();
        return std::unique_ptr<CURLM, MultiDeleter>(multi);
      }
    }
    return std::unique_ptr<CURLM, MultiDeleter>(curl_multi_init());
  }

  // Keeps `multi` for a later call, unless enough are kept already.
  void give_back(std::unique_ptr<CURLM, MultiDeleter> multi) {
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdleTransfers) idle_.push_back(multi.release());
  }

 private:
  std::mutex mu_;
  std::vector<CURLM*> idle_;  // guarded by mu_
};

CurlHttpClient::CurlHttpClient(CurlHttpClientOptions options)
    : options_(std::move(options)), idle_(std::make_shared<IdleTransfers>()) {}

Result<std::shared_ptr<CurlHttpClient>> CurlHttpClient::create(CurlHttpClientOptions options) {
  return std::make_shared<CurlHttpClient>(std::move(options));
}

Result<HttpResponse> CurlHttpClient::send_streamed(const HttpRequest& request, const HttpStreamSink& sink,
                                                   std::stop_token stop) {
  const std::string exchange_name = std::string(to_string(request.method)) + " " + url_for_log(request.url);
  if (!request.url.starts_with("http://") && !request.url.starts_with("https://")) {
    return error::Error::validation("Not an http(s) address: " + exchange_name);
  }
  if (stop.stop_requested()) return cancelled_error();
  // libcurl is loaded and set up by the first exchange, so a start that makes none never maps it.
  if (auto problem = curl_library_problem()) return error::Error::network("HTTP is unavailable: " + *problem);
  if (!init_curl_once()) return error::Error::network("libcurl could not be initialised");

  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  auto add_header = [&header_list](const std::string& line) {
    header_list.reset(curl_slist_append(header_list.release(), line.c_str()));
  };
  for (const auto& h : request.headers) {
    if (auto checked = check_header(h, exchange_name); !checked) return checked.error();
    // "Name:" would remove curl's own header of that name; "Name;" sends it with an empty value.
    add_header(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  // No form content type by default (a multipart form sets its own), and no "Expect: 100-continue" round
  // trip before large bodies.
  if (request.form.empty() && !find_header(request.headers, "Content-Type")) add_header("Content-Type:");
  add_header("Expect:");

  // The easy handle is declared after the multi handle, so that it goes first; the multi handle goes back to
  // the idle ones, with the connection, once the exchange ended cleanly.
  std::unique_ptr<CURLM, MultiDeleter> multi = idle_->take();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy || !multi) return error::Error::network("Could not set up " + exchange_name);
  CURL* e = easy.get();

  const bool follows_redirects = request.follow_redirects && options_.max_redirects > 0;
  Exchange exchange{.sink = &sink, .stop = stop, .follows_redirects = follows_redirects};
  // Declared before the transfer so that curl is done with them when they go.
  std::vector<std::unique_ptr<FormFileSource>> file_sources;
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // An address on this machine never goes through a proxy named by http_proxy and the like: the proxy would be
  // the real peer of a plain-http exchange, credentials included.
  if (is_loopback_url(request.url)) curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, request.url.starts_with("https://") ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follows_redirects ? 1L : 0L);
  // A proxy's answer to CONNECT is no head of the reply.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options_.max_redirects));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.idle_timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idle_timeout.count()));
  }
  auto connect_timeout = request.connect_timeout.count() > 0 ? request.connect_timeout : options_.connect_timeout;
  if (request.timeout.count() > 0) connect_timeout = std::min(connect_timeout, request.timeout);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_bytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &exchange);
  switch (request.method) {
    case HttpMethod::Get:
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    default:
      if (!request.form.empty()) {
        mime.reset(curl_mime_init(e));
        for (const auto& part : request.form) {
          curl_mimepart* p = curl_mime_addpart(mime.get());
          curl_mime_name(p, part.name.c_str());
          if (!part.file_name.empty()) curl_mime_filename(p, part.file_name.c_str());
          if (!part.content_type.empty()) curl_mime_type(p, part.content_type.c_str());
          if (!part.file) {
            curl_mime_data(p, part.value.data(), part.value.size());
            continue;
          }
          auto& source = file_sources.emplace_back(std::make_unique<FormFileSource>());
          source->path = *part.file;
          source->remaining = part.file_size;
          source->file = std::fopen(part.file->c_str(), "rbe");
          if (source->file == nullptr) {
            return error::Error::io_message("Could not open " + part.file->string() + " for " + exchange_name);
          }
          curl_mime_data_cb(p, static_cast<curl_off_t>(part.file_size), &read_form_file, &seek_form_file, nullptr,
                            source.get());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, mime.get());
      } else {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      }
      if (request.method != HttpMethod::Post) {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, std::string(to_string(request.method)).c_str());
      }
      break;
  }

  // The multi interface lets a stop request interrupt a wait for data at once instead of at the next
  // progress callback.
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  {
    MultiMembership membership(multi.get(), e);
    std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    int running = 1;
    while (running > 0) {
      if (stop.stop_requested()) {
        cancelled = true;
        break;
      }
      CURLMcode step = curl_multi_perform(multi.get(), &running);
      if (step == CURLM_OK && running > 0) step = curl_multi_poll(multi.get(), nullptr, 0, kPollIntervalMs, nullptr);
      if (step != CURLM_OK) {
        return error::Error::network(exchange_name + ": " + curl_multi_strerror(step));
      }
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;
    }
  }
  // A transfer cut short leaves its connection unusable; curl closes it, and the handle may serve again.
  idle_->give_back(std::move(multi));

  if (cancelled || (result == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested())) {
    log::debug(log::kHttpClientTarget, "{} cancelled", exchange_name);
    return cancelled_error();
  }
  for (const auto& source : file_sources) {
    if (source->came_short) {
      return error::Error::io_message(source->path.string() + " ended before its declared length for " +
                                      exchange_name);
    }
  }
  if (result != CURLE_OK) {
    auto failure = curl_error(result, exchange_name, error_buffer);
    log::debug(log::kHttpClientTarget, "{}", failure.to_string());
    return failure;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  exchange.head.status = static_cast<int>(status);
  exchange.deliver_head();
  log::debug(log::kHttpClientTarget, "{} -> {}", exchange_name, status);
  return std::move(exchange.head);
}

}  // namespace orlix::net
