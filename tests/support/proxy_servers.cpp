/*
 * Runs external proxy programs as child processes on a port found free beforehand. It polls that
 * port until it accepts a TCP connection, the child exits, or ten seconds pass. On failure pid_
 * becomes -1, which running() reports and which makes the destructor skip the kill.
 */
#include "support/proxy_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vidlark::testing {
namespace {

// A successful TCP connect to the loopback port means something is listening there.
bool Answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// Binding port zero lets the kernel pick an unused port, and getsockname reads it back. The socket
// is then closed, so another process could take the port before the proxy binds it.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

void ProxyProcess::Start(std::vector<std::string> argv, int port) {
  port_ = port;
  // args points into argv's strings, which must stay alive until execvp. The trailing null ends
  // the list, as execvp requires.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Answers(port_)) {
    int status = 0;
    // A child that already exited, for example with 127 when exec failed, is reaped here so it
    // leaves no zombie.
    if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ProxyProcess::~ProxyProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

HttpProxy::HttpProxy() {
  int port = FreePort();
  config_ = (std::filesystem::temp_directory_path() / ("vidlark-tinyproxy-" + std::to_string(port) + ".conf")).string();
  std::ofstream(config_) << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\n"
                         << "LogLevel Critical\n";
  Start({"tinyproxy", "-d", "-c", config_}, port);
  // Once the port answers, tinyproxy has read its config. On failure the file is removed all the
  // same.
  std::filesystem::remove(config_);
}

SocksProxy::SocksProxy(const std::string& user, const std::string& password) {
  int port = FreePort();
  std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
  if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
  Start(argv, port);
}

}  // namespace vidlark::testing
