// The cookie routines on any response headers and cookie jars.
#include "fuzz_input.h"
#include "net/cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 2);
  Text jar = pieces[0];
  Text fresh = CollectResponseCookies(pieces[1]);
  CookieMerge(jar, fresh);
  Text again = pieces[1];
  CookieMerge(again, jar);
  return 0;
}
