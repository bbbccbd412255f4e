/*
 * Wraps a cpp-httplib server, plain or SSL as the constructor chooses, that binds a free loopback
 * port in Start and listens on a background thread. Handlers must be registered before Start, and
 * the destructor stops the server before joining that thread.
 */
#include "support/local_server.h"

#include <stdexcept>

namespace vidlark::testing {

LocalServer::LocalServer() : server_(std::make_unique<httplib::Server>()) {}

LocalServer::LocalServer(const ServerCertificate& certificate)
    : server_(std::make_unique<httplib::SSLServer>(certificate.certificate, certificate.key)), secure_(true) {}

// stop must come first: the thread stays inside listen_after_bind until the server is stopped, so
// joining before it would hang.
LocalServer::~LocalServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LocalServer::Start(bool keepAlive) {
  // Idle keep-alive connections hold a server thread, and stopping waits for them.
  server_->set_keep_alive_timeout(keepAlive ? 1 : 0);
  server_->set_keep_alive_max_count(1000);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a test server on 127.0.0.1");
  // Start spins until is_running, so a test never connects before the loop accepts.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LocalServer::base() const {
  return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

}  // namespace vidlark::testing
