// A share page from the network, cut as the worker cuts it, and its
// description's character references decoded.
#include <cstdlib>

#include "job/share_page.h"
#include "util/character_references.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  Text page = Utf8ToLocal(ByteBuffer(data, data + size));
  SharePageFields fields = CutSharePage(page);
  PublishSeconds(fields.publishTime);
  // Every reference is at least as long as what it stands for.
  const Text decoded = DecodeCharacterReferences(page);
  if (decoded.size() > page.size()) std::abort();
  if (page.find('&') == Text::npos && decoded != page) std::abort();
  TextBefore(page, "&line");
  return 0;
}
