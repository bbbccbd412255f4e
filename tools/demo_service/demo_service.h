// The demo service as a server object: the list API, share pages and media of
// a DemoCatalogue over plain HTTP on 127.0.0.1, without Nagle's delay.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "demo_catalogue.h"

namespace vidlark::demo {

struct DemoServiceOptions {
  int port = 0;  // 0: any free port
  int videos = 50;
  std::size_t mediaBytes = std::size_t{48} * 1024;
  // Pause between 16 KiB pieces of a media body, so that progress can be watched.
  std::chrono::milliseconds mediaPieceDelay{0};
  // How long every answer takes to begin, as over a real network's round trip.
  std::chrono::milliseconds answerDelay{0};
  // About how fast each media answer is sent, per connection, in KiB/s; 0: at once.
  int mediaRateKib = 0;
  // Closes each media answer after this many bytes of its body, as a flaky
  // link or proxy would; 0: never. Media carry a strong ETag and honour
  // "Range", so that a client can go on where an answer broke off.
  std::size_t cutAfterBytes = 0;
  // Numbers (from 1) of videos the catalogue leaves out, as deleted ones.
  std::vector<int> removed;
};

class DemoService {
 public:
  explicit DemoService(const DemoServiceOptions& options);

  // Binds to 127.0.0.1; false when the port cannot be had.
  bool Bind();
  // Serves until Stop is called (from any thread).
  void Serve();
  void Stop();

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::uint64_t requests() const { return requests_; }
  // Bytes of media bodies sent by answers that pieced them out (a delay, a
  // rate or a cut), cut answers included.
  std::uint64_t mediaBytesSent() const { return mediaBytesSent_; }
  // Connections seen, told apart by the client's port.
  std::size_t connections() const;
  // Every request's path and query, in the order they arrived.
  std::vector<std::string> targets() const;

 private:
  // Counts the request, then waits out the answer delay.
  void Receive(const httplib::Request& request);

  DemoServiceOptions options_;
  DemoCatalogue catalogue_;
  httplib::Server server_;
  int port_ = 0;
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<std::uint64_t> mediaBytesSent_{0};
  mutable std::mutex mutex_;
  std::set<int> clientPorts_;
  std::vector<std::string> targets_;
};

}  // namespace vidlark::demo
