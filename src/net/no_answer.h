// Why a request got no (whole) answer, as a value: what kind of failure, which
// host it was, and libcurl's own explanation. Words for it only at the edges.
#pragma once

#include <curl/curl.h>

#include <string>

namespace vidlark {

struct NoAnswer {
  enum class Kind {
    None,           // the transfer went through
    HostNotFound,   // the server's name could not be resolved
    ProxyNotFound,  // the proxy's name could not be resolved
    Refused,        // nobody listens on that port
    Unreachable,    // no route, or the connection could not be made for another reason
    ProxyFailed,    // the proxy could not be reached or would not pass the request on
    TlsFailed,      // no secure connection (a plain HTTP port, an old protocol)
    Certificate,    // the server's certificate was not trusted
    TimedOut,       // no progress within the time allowed
    Broken,         // the connection broke off mid-answer
    TooLarge,       // the answer was larger than the program accepts
    Other,
  };
  Kind kind = Kind::None;
  std::string where;   // "host:port" that failed (the proxy's when it was the proxy)
  std::string detail;  // libcurl's explanation, ASCII

  explicit operator bool() const { return kind != Kind::None; }
};

// Describes the failure of a finished transfer: `code` as libcurl returned it
// and `errorBuffer` the handle's CURLOPT_ERRORBUFFER. No failure for CURLE_OK.
NoAnswer DescribeNoAnswer(CURL* easy, CURLcode code, const char* errorBuffer);

}  // namespace vidlark
