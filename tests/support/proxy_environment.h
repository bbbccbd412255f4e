// The proxy variables of the environment, which libcurl reads for every request.
#pragma once

#include <array>
#include <cstdlib>

namespace vidlark::testing {

inline constexpr std::array<const char*, 6> kProxyVariables = {"http_proxy", "https_proxy", "HTTPS_PROXY",
                                                               "all_proxy",  "ALL_PROXY",   "no_proxy"};

// The tests' servers are on 127.0.0.1: a proxy of the developer's would take
// their requests elsewhere. Test programs clear these first; the proxy tests
// set their own.
inline void ClearProxyVariables() {
  for (const char* name : kProxyVariables) unsetenv(name);
}

}  // namespace vidlark::testing
