/*
 * Serves fixed HTML pages over a loopback socket and keeps a list of what was asked for. The
 * constructor binds a port and starts a GLib threaded service, whose "run" signal passes each
 * connection to serve() on a worker thread. The page map is const and read without a lock, while
 * the request list is shared between threads and guarded by the mutex.
 */
#include "loopback_http_server.h"

#include <gio/gio.h>

#include <algorithm>

namespace orlix::shell::testing {

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
  service_ = g_threaded_socket_service_new(8);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free port, which is read back from `bound`. If binding fails,
  // port_ stays 0 and ok() reports false.
  GSocketAddress* wanted = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  if (g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr)) {
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
  }
  g_object_unref(wanted);
  g_object_unref(loopback);
  g_signal_connect(service_, "run",
                   G_CALLBACK(+[](GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
                     static_cast<LoopbackHttpServer*>(self)->serve(connection);
                     return TRUE;
                   }),
                   this);
  g_socket_service_start(service_);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_signal_handlers_disconnect_by_data(service_, this);
  g_object_unref(service_);
}

std::string LoopbackHttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

bool LoopbackHttpServer::requested(std::string_view path) const {
  // requests() returns a copy taken under the lock, so the search needs none. The match is exact:
  // a recorded "/hit?x=1" does not satisfy requested("/hit").
  const auto all = requests();
  return std::find(all.begin(), all.end(), path) != all.end();
}

void LoopbackHttpServer::serve(void* connection_pointer) {
  auto* connection = static_cast<GSocketConnection*>(connection_pointer);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  // The request head only; the tests' pages never send a body.
  std::string head;
  char buffer[4096];
  // One read may bring only part of the head, so reading goes on until the blank line or the size
  // limit. A client that closes early is neither recorded nor answered.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  const auto first_space = head.find(' ');
  // For "GET /hit?x=1 HTTP/1.1" the spaces are at 3 and 12, so the target is the 8 characters from
  // position 4.
  const auto second_space = head.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return;
  const std::string target = head.substr(first_space + 1, second_space - first_space - 1);
  {
    // Recording comes before the reply, so a client that has its answer is already in the list.
    std::lock_guard lock(mu_);
    requests_.push_back(target);
  }
  // Pages are looked up without the query; with no '?', find() gives npos and substr() keeps the
  // whole target.
  const auto page = pages_.find(target.substr(0, target.find('?')));
  std::string reply;
  if (page == pages_.end()) {
    reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
  } else {
    reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
            "Connection: close\r\nContent-Length: " +
            std::to_string(page->second.size()) + "\r\n\r\n" + page->second;
  }
  g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
}

}  // namespace orlix::shell::testing
