// Real proxies from Debian on 127.0.0.1 for the tests: tinyproxy (HTTP) and
// microsocks (SOCKS5), each started on a free port for the life of the object
// and stopped with it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vidlark::testing {

class ProxyProcess {
 public:
  ~ProxyProcess();
  int port() const { return port_; }
  // Whether it is up and answering connections.
  bool running() const { return pid_ > 0; }

 protected:
  // Starts `argv` (the port already in it) and waits until the port answers.
  void Start(std::vector<std::string> argv, int port);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Plain HTTP proxying; it adds a "Via" header naming tinyproxy to every request.
class HttpProxy : public ProxyProcess {
 public:
  HttpProxy();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

 private:
  std::string config_;
};

// SOCKS5, with a user and password when given.
class SocksProxy : public ProxyProcess {
 public:
  explicit SocksProxy(const std::string& user = {}, const std::string& password = {});
};

// A port on 127.0.0.1 that nothing listens on (now).
int FreePort();

}  // namespace vidlark::testing
