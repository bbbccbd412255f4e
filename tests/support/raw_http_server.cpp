/*
 * Accepts connections on a kernel-chosen loopback port in one thread and serves each connection on
 * a worker thread of its own. Requests are parsed by hand, recorded under the mutex, and answered
 * with the responder's bytes. Optional silence and close hooks, read after each answer, let tests
 * stall or drop a connection. Shutdown sets stopping_, which the 50 ms polls in both loops notice.
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vidlark::testing {
namespace {

// Value of a header, looked up without regard to case; empty when absent.
std::string HeaderValue(const std::vector<std::string>& headers, const std::string& name) {
  for (const std::string& line : headers) {
    // Only lines whose name ends exactly at a colon can match. With name "Content-Length" and the
    // line "Content-Length:  12", the colon is at index 14, and skipping the spaces yields "12".
    if (line.size() <= name.size() || line[name.size()] != ':') continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) same = same && std::tolower(line[i]) == std::tolower(name[i]);
    if (!same) continue;
    size_t start = name.size() + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
  }
  return std::string();
}

}  // namespace

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The 50 ms poll, rather than a blocking accept, lets the loop notice stopping_ within that
  // time.
  acceptor_ = std::thread([this] {
    int connection = 0;
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard lock(mutex_);
      sockets_.push_back(client);
      // Connections are numbered from 1 in order of acceptance, so requests with the same number
      // came over one socket.
      workers_.emplace_back([this, client, id = ++connection] { Serve(client, id); });
    }
  });
}

// The acceptor is joined first, so no worker or socket is added while the lists are walked.
// Shutdown wakes workers blocked on their sockets, and descriptors are closed only after the
// workers have joined, so no worker uses a reused descriptor number.
RawHttpServer::~RawHttpServer() {
  stopping_ = true;
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int s : sockets_) shutdown(s, SHUT_RDWR);
  }
  for (std::thread& worker : workers_) worker.join();
  for (int s : sockets_) close(s);
  close(listener_);
}

std::vector<RawRequest> RawHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int RawHttpServer::UnusedPort() {
  // The temporary server closes its listener when it goes out of scope, leaving the port it had
  // free and unused.
  RawHttpServer gone;
  return gone.port();
}

// extraHeaders must end each of its lines with "\r\n", since only the blank line follows it.
std::string RawHttpServer::Response(int status, const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extraHeaders + "\r\n" + body;
}

void RawHttpServer::Serve(int socket, int connection) {
  std::string buffer;
  char chunk[8192];
  // fill appends one recv's worth of bytes, and returns false on a poll or recv error, at end of
  // stream, or on stop.
  auto fill = [&]() {
    pollfd waiting{socket, POLLIN, 0};
    while (!stopping_) {
      int ready = poll(&waiting, 1, 50);
      if (ready < 0) return false;
      if (ready == 0) continue;
      ssize_t got = recv(socket, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(got));
      return true;
    }
    return false;
  };
  while (!stopping_) {
    size_t end;
    // Bytes past the blank line stay in buffer, so the body, or a pipelined next request, is kept.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return;
    }
    RawRequest request;
    request.connection = connection;
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    request.line = head.substr(0, lineEnd);
    while (lineEnd != std::string::npos) {
      size_t next = head.find("\r\n", lineEnd + 2);
      request.headers.push_back(
          head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2));
      lineEnd = next;
    }
    std::string length = HeaderValue(request.headers, "Content-Length");
    // Without Content-Length the body is taken as empty.
    size_t bodySize = length.empty() ? 0 : std::stoul(length);
    while (buffer.size() < bodySize) {
      if (!fill()) return;
    }
    request.body = buffer.substr(0, bodySize);
    buffer.erase(0, bodySize);
    {
      std::lock_guard lock(mutex_);
      // The request is recorded before the answer is sent, so a test that has its reply already
      // finds the request in requests().
      requests_.push_back(request);
    }
    std::string response = responder_ ? responder_(request) : Response(200, "ok");
    size_t sent = 0;
    while (sent < response.size()) {
      ssize_t n = send(socket, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    std::function<std::chrono::milliseconds(const RawRequest&)> silence;
    std::function<bool(const RawRequest&)> close;
    {
      std::lock_guard lock(mutex_);
      // The hooks are copied under the lock, so a concurrent SetSilenceAfter or SetCloseAfter
      // cannot change them during the call.
      silence = silence_;
      close = close_;
    }
    if (silence) {
      auto until = std::chrono::steady_clock::now() + silence(request);
      while (!stopping_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (close && close(request)) {
      shutdown(socket, SHUT_RDWR);
      return;
    }
  }
}

void RawHttpServer::SetSilenceAfter(std::function<std::chrono::milliseconds(const RawRequest&)> silence) {
  std::lock_guard lock(mutex_);
  silence_ = std::move(silence);
}

void RawHttpServer::SetCloseAfter(std::function<bool(const RawRequest&)> close) {
  std::lock_guard lock(mutex_);
  close_ = std::move(close);
}

}  // namespace vidlark::testing
