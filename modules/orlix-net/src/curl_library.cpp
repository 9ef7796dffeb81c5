// The libcurl functions this module calls, defined here: each loads libcurl on its first call (once per
// process) and forwards to the library's own definition. When the library cannot be loaded they fail the way
// libcurl fails without memory (a null handle, CURLE_FAILED_INIT); the HTTP client asks curl_library_problem()
// first, so its callers see the loader's reason instead.
#include "curl_library.h"

#include <curl/curl.h>

#include <cstdarg>

#include "orlix/core/forwarded_library.h"

namespace orlix::net {
namespace {

// The name carries the ABI number, so the loader picks the runtime library itself; the bare
// libcurl.so is usually installed only with development files.
constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// Every entry point used, as (member, libcurl name).
#define ORLIX_CURL_ENTRY_POINTS(X)                 \
  X(global_init, curl_global_init)                 \
  X(easy_init, curl_easy_init)                     \
  X(easy_cleanup, curl_easy_cleanup)               \
  X(easy_setopt, curl_easy_setopt)                 \
  X(easy_getinfo, curl_easy_getinfo)               \
  X(easy_strerror, curl_easy_strerror)             \
  X(free, curl_free)                               \
  X(slist_append, curl_slist_append)               \
  X(slist_free_all, curl_slist_free_all)           \
  X(mime_init, curl_mime_init)                     \
  X(mime_free, curl_mime_free)                     \
  X(mime_addpart, curl_mime_addpart)               \
  X(mime_name, curl_mime_name)                     \
  X(mime_filename, curl_mime_filename)             \
  X(mime_type, curl_mime_type)                     \
  X(mime_data, curl_mime_data)                     \
  X(mime_data_cb, curl_mime_data_cb)               \
  X(multi_init, curl_multi_init)                   \
  X(multi_cleanup, curl_multi_cleanup)             \
  X(multi_add_handle, curl_multi_add_handle)       \
  X(multi_remove_handle, curl_multi_remove_handle) \
  X(multi_perform, curl_multi_perform)             \
  X(multi_poll, curl_multi_poll)                   \
  X(multi_wakeup, curl_multi_wakeup)               \
  X(multi_info_read, curl_multi_info_read)         \
  X(multi_strerror, curl_multi_strerror)           \
  X(url, curl_url)                                 \
  X(url_cleanup, curl_url_cleanup)                 \
  X(url_get, curl_url_get)                         \
  X(url_set, curl_url_set)

// Each pair in the list above becomes a member that the functions below name as
// CurlEntryPoints::member. A further libcurl call in this module needs both a line in that list
// and a forwarding definition below.
ORLIX_LOADED_LIBRARY(CurlEntryPoints, loaded_curl, kCurlLibraryFile, ORLIX_CURL_ENTRY_POINTS)

constexpr const char* kUnavailableText = "libcurl is not available";

}  // namespace

// Reads the same loaded_curl() object that the forwarding functions use, so a problem reported
// here and their fallback results have one source.
std::optional<std::string> curl_library_problem() { return loaded_curl().problem; }

}  // namespace orlix::net

using orlix::net::CurlEntryPoints;
using orlix::forward;
using orlix::forward_or;
using orlix::net::kUnavailableText;
using orlix::net::loaded_curl;

ORLIX_BEGIN_FORWARDING_FUNCTIONS

CURLcode curl_global_init(long flags) {
  // The fallback differs from CURLE_OK, so init_curl_once() records a failed set-up and the
  // exchange ends with an error.
  return forward_or<&CurlEntryPoints::global_init>(loaded_curl(), CURLE_FAILED_INIT, flags);
}
CURL* curl_easy_init() { return forward_or<&CurlEntryPoints::easy_init>(loaded_curl(), static_cast<CURL*>(nullptr)); }
void curl_easy_cleanup(CURL* handle) { forward<&CurlEntryPoints::easy_cleanup>(loaded_curl(), handle); }

// The one argument after `option` has the type that the option's number announces (libcurl numbers its options
// from a base per type), so it is read as that type and passed on as such.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
  // The parentheses around the function's name keep a macro of the same name in curl's headers
  // from expanding here. The entry is fetched by hand because the type of the last argument is
  // known only after looking at `option`.
  const auto function = loaded_curl().entry.easy_setopt;
  if (function == nullptr) return CURLE_FAILED_INIT;
  std::va_list args;
  va_start(args, option);
  CURLcode result;
  // The tests go upwards through the bases, so one upper bound per branch is enough.
  // CURLOPT_TIMEOUT_MS (155) is read as a long, CURLOPT_URL (10002) as a pointer,
  // CURLOPT_WRITEFUNCTION (20011) as a function pointer and CURLOPT_POSTFIELDSIZE_LARGE (30120) as
  // a curl_off_t.
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    // Callers must pass a real long, hence 1L and static_cast<long> in the HTTP client: reading an
    // int as a long through va_arg is undefined.
    result = function(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = function(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    // The callback's own signature is not known here; the pointer travels as a generic function
    // pointer and libcurl takes it as the type the option calls for.
    result = function(handle, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    // This needs its own branch because curl_off_t is 64 bits wide even where long has only 32.
    result = function(handle, option, va_arg(args, curl_off_t));
  } else {
    result = function(handle, option, va_arg(args, void*));
  }
  // Reached from every branch, which is why they store the result instead of returning it: va_end
  // has to follow va_start before the function returns.
  va_end(args);
  return result;
}

// Every piece of information is written through the one pointer after `info`.
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
  const auto function = loaded_curl().entry.easy_getinfo;
  if (function == nullptr) return CURLE_FAILED_INIT;
  std::va_list args;
  va_start(args, info);
  // The pointee type is lost here; libcurl derives it from `info`. For CURLINFO_RESPONSE_CODE it
  // writes a long, so the caller must hand over a long*.
  const CURLcode result = function(handle, info, va_arg(args, void*));
  va_end(args);
  return result;
}

const char* curl_easy_strerror(CURLcode code) {
  // The fallback is a static text, not null, so callers can build a message from the result
  // without a check, and must not free it.
  return forward_or<&CurlEntryPoints::easy_strerror>(loaded_curl(), kUnavailableText, code);
}
// Memory that libcurl allocated, such as a string from curl_url_get, has to go back to the same
// library's allocator.
void curl_free(void* p) { forward<&CurlEntryPoints::free>(loaded_curl(), p); }

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  return forward_or<&CurlEntryPoints::slist_append>(loaded_curl(), static_cast<curl_slist*>(nullptr), list, data);
}
void curl_slist_free_all(curl_slist* list) { forward<&CurlEntryPoints::slist_free_all>(loaded_curl(), list); }

curl_mime* curl_mime_init(CURL* easy) {
  return forward_or<&CurlEntryPoints::mime_init>(loaded_curl(), static_cast<curl_mime*>(nullptr), easy);
}
void curl_mime_free(curl_mime* mime) { forward<&CurlEntryPoints::mime_free>(loaded_curl(), mime); }
curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  return forward_or<&CurlEntryPoints::mime_addpart>(loaded_curl(), static_cast<curl_mimepart*>(nullptr), mime);
}
CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  return forward_or<&CurlEntryPoints::mime_name>(loaded_curl(), CURLE_FAILED_INIT, part, name);
}
CURLcode curl_mime_filename(curl_mimepart* part, const char* filename) {
  return forward_or<&CurlEntryPoints::mime_filename>(loaded_curl(), CURLE_FAILED_INIT, part, filename);
}
CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype) {
  return forward_or<&CurlEntryPoints::mime_type>(loaded_curl(), CURLE_FAILED_INIT, part, mimetype);
}
CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
  return forward_or<&CurlEntryPoints::mime_data>(loaded_curl(), CURLE_FAILED_INIT, part, data, size);
}
CURLcode curl_mime_data_cb(curl_mimepart* part, curl_off_t size, curl_read_callback read, curl_seek_callback seek,
                           curl_free_callback free_data, void* user) {
  // The callbacks and `user` pass through untouched. The HTTP client gives no free callback, since
  // its own vector owns the file sources and outlives the transfer.
  return forward_or<&CurlEntryPoints::mime_data_cb>(loaded_curl(), CURLE_FAILED_INIT, part, size, read, seek,
                                                    free_data, user);
}

CURLM* curl_multi_init() {
  // A null handle travels through IdleTransfers::take() to send_streamed, which checks for it
  // before using the handle.
  return forward_or<&CurlEntryPoints::multi_init>(loaded_curl(), static_cast<CURLM*>(nullptr));
}
CURLMcode curl_multi_cleanup(CURLM* multi) {
  return forward_or<&CurlEntryPoints::multi_cleanup>(loaded_curl(), CURLM_INTERNAL_ERROR, multi);
}
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  return forward_or<&CurlEntryPoints::multi_add_handle>(loaded_curl(), CURLM_INTERNAL_ERROR, multi, easy);
}
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  return forward_or<&CurlEntryPoints::multi_remove_handle>(loaded_curl(), CURLM_INTERNAL_ERROR, multi, easy);
}
CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  // The fallback leaves *running unwritten, so a loop must stop on the returned code and not on
  // the count alone: send_streamed starts with running = 1.
  return forward_or<&CurlEntryPoints::multi_perform>(loaded_curl(), CURLM_INTERNAL_ERROR, multi, running);
}
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_count, int timeout_ms,
                          int* ready) {
  return forward_or<&CurlEntryPoints::multi_poll>(loaded_curl(), CURLM_INTERNAL_ERROR, multi, extra_fds, extra_count,
                                                  timeout_ms, ready);
}
CURLMcode curl_multi_wakeup(CURLM* multi) {
  // Libcurl allows this call from another thread while one is inside curl_multi_poll; the HTTP
  // client's stop callback relies on that.
  return forward_or<&CurlEntryPoints::multi_wakeup>(loaded_curl(), CURLM_INTERNAL_ERROR, multi);
}
CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  // Null is also libcurl's answer when no message is left, so a draining loop ends at once on the
  // fallback; *queued is then unwritten.
  return forward_or<&CurlEntryPoints::multi_info_read>(loaded_curl(), static_cast<CURLMsg*>(nullptr), multi, queued);
}
const char* curl_multi_strerror(CURLMcode code) {
  // The HTTP client appends this text to a std::string, which a null pointer would break.
  return forward_or<&CurlEntryPoints::multi_strerror>(loaded_curl(), kUnavailableText, code);
}

CURLU* curl_url() { return forward_or<&CurlEntryPoints::url>(loaded_curl(), static_cast<CURLU*>(nullptr)); }
void curl_url_cleanup(CURLU* handle) { forward<&CurlEntryPoints::url_cleanup>(loaded_curl(), handle); }
CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  // On the fallback *part is not written, so the code has to be checked before the string is read
  // or freed.
  return forward_or<&CurlEntryPoints::url_get>(loaded_curl(), CURLUE_OUT_OF_MEMORY, handle, what, part, flags);
}
CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  return forward_or<&CurlEntryPoints::url_set>(loaded_curl(), CURLUE_OUT_OF_MEMORY, handle, what, part, flags);
}

ORLIX_END_FORWARDING_FUNCTIONS
