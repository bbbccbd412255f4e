// Runs one libcurl transfer on the calling thread, watching a RunControl for
// pause and cancel and ending a transfer that makes no progress for too long.
// Transfers on one thread share connections, TLS sessions and DNS answers.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "net/no_answer.h"
#include "util/run_control.h"

namespace vidlark {

struct TransferLimits {
  // How long the transfer may go without sending or receiving a byte once
  // connected. Time while the control is paused does not count.
  std::chrono::milliseconds stall{30000};
  // A transfer that keeps a trickle going is ended like a stalled one: below
  // `minimumRate` bytes a second, averaged over each `rateWindow` of running
  // time once connected. 0: no floor.
  std::uint64_t minimumRate = 0;
  std::chrono::milliseconds rateWindow{60000};
  // The whole transfer's running time (time paused does not count); 0: no bound.
  std::chrono::milliseconds total{0};
};

// An easy handle set up with what every transfer of the program shares: the
// thread's connection cache, the proxy of CurrentProxyChoice, certificate
// verification on. nullptr when libcurl fails.
CURL* NewEasyHandle();

// Adds a certificate authority to those a handle trusts, on top of the system's.
// Returns false when the TLS library cannot take it.
bool TrustCertificateAuthority(CURL* easy, const std::string& pem);

// A value for a libcurl option of type long, which is 32 bits on Windows.
long ClampToLong(long long value);

// Performs the transfer; CURLE_ABORTED_BY_CALLBACK when cancelled,
// CURLE_OPERATION_TIMEDOUT when it stalled, crawled or ran past its bound.
// `failure`, when given, tells why a transfer that did not succeed failed.
CURLcode PerformTransfer(CURL* easy, const RunControl* control, const TransferLimits& limits,
                         NoAnswer* failure = nullptr);

}  // namespace vidlark
