// The one thread that runs the network I/O of every WebSocket opened through it, so that many open sockets
// cost one thread. The application creates one and keeps it until every socket opened on it is gone; the
// thread starts with the first socket, so a process that opens none runs none.
//   net::NetworkIoThread io;
//   net::BeastWebSocketConnector connector(io);
// The I/O machinery stays inside this module's sources; callers only pass the object along.
#pragma once

#include <memory>

namespace orlix::net {

class NetworkIoThread {
 public:
  NetworkIoThread();
  // Stops the I/O and joins the thread. Every socket opened on this thread must be destroyed before.
  ~NetworkIoThread();
  NetworkIoThread(const NetworkIoThread&) = delete;
  NetworkIoThread& operator=(const NetworkIoThread&) = delete;

  // The I/O context inside, its thread started by the first call; complete only in this module's sources.
  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlix::net
