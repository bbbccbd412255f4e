// A share page from the network, cut as the worker cuts it.
#include "job/share_page.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  Text page = Utf8ToLocal(ByteBuffer(data, data + size));
  SharePageFields fields = CutSharePage(page);
  PublishSeconds(fields.publishTime);
  TextBefore(page, "&line");
  return 0;
}
