// A loopback port where connections are refused: bound but never listening, so nobody else can take it
// while the test runs.
//   RefusingPort closed;  client.send({.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/"});
#pragma once

namespace orlix::net::testing {

class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace orlix::net::testing
