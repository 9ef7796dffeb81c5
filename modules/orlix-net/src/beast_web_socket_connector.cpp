/*
 * Checks the address and the headers first, so bad input fails before a session exists, then makes
 * a TLS or plain session and hands it to open_web_socket(), which gets the stop token for the
 * rest.
 */
#include "orlix/net/beast_web_socket_connector.h"

#include "beast_sessions.h"
#include "openssl_library.h"
#include "orlix/net/cancellation.h"
#include "session_web_socket.h"
#include "url_for_log.h"

namespace orlix::net {

Result<std::unique_ptr<WebSocket>> BeastWebSocketConnector::connect(const WebSocketRequest& request,
                                                                    std::stop_token stop) {
  auto url = parse_web_socket_url(request.url);
  if (!url) return url.error();
  for (const auto& h : request.headers) {
    if (auto checked = check_header(h, url_for_log(request.url)); !checked) return checked.error();
  }
  if (stop.stop_requested()) return cancelled_error();
  // A problem with the OpenSSL library fails wss addresses only; ws ones never ask for it.
  if (url->secure) {
    if (auto problem = openssl_library_problem()) return error::Error::network("TLS is unavailable: " + *problem);
  }
  auto session = url->secure ? make_tls_beast_session(io_, request, std::move(*url))
                             : make_plain_beast_session(io_, request, std::move(*url));
  return open_web_socket(std::move(session), std::move(stop));
}

}  // namespace orlix::net
