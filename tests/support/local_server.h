// A real HTTP or HTTPS server on 127.0.0.1 for the tests, on a port of its own,
// serving from a thread of its own until destroyed.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "support/test_certificates.h"

namespace vidlark::testing {

class LocalServer {
 public:
  // Plain HTTP.
  LocalServer();
  // HTTPS with the given certificate.
  explicit LocalServer(const ServerCertificate& certificate);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& server() { return *server_; }
  // Binds and starts serving; call after the handlers are registered. With
  // `keepAlive` an idle connection waits a second for the next request (and
  // stopping waits for it); without, each connection serves what the client
  // sent at once and closes, so that stopping is prompt.
  void Start(bool keepAlive = false);
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https).
  std::string base() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool secure_ = false;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vidlark::testing
