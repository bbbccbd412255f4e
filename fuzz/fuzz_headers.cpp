// A web request's header handling: response header lines as libcurl hands
// them over, and the name and value of a line.
#include "fuzz_input.h"
#include "net/http_request.h"
#include "net/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  std::string raw(reinterpret_cast<const char*>(data), size);
  Text headers;
  std::size_t begin = 0;
  while (begin < raw.size()) {
    std::size_t end = raw.find('\n', begin);
    end = end == std::string::npos ? raw.size() : end + 1;
    AddResponseHeaderLine(headers, std::string_view(raw).substr(begin, end - begin));
    begin = end;
  }
  for (const Text& line : SplitText(headers, "\r\n")) {
    HeaderName(line);
    HeaderValue(line);
  }
  HeaderName(raw);
  HeaderValue(raw);
  WireUrl(raw);
  return 0;
}
