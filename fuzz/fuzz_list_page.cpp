// A list page from the network, read as the worker reads it: the page, then
// each item. Each input is read on a thread of its own, as a job's worker
// reads it, so that the thread's script engine is made and released with the
// input: what one input leaves behind is then a leak the sanitizer can see
// (a long-lived engine keeps values in its own heap, which it cannot scan).
#include <QCoreApplication>
#include <thread>

#include "json/json_document.h"
#include "util/text.h"

namespace {
int argc = 1;
char name[] = "fuzz_list_page";
char* argv[] = {name, nullptr};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static QCoreApplication application(argc, argv);  // the script engine needs one
  return 0;
}

namespace {

void ReadListPage(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  Text body = Utf8ToLocal(ByteBuffer(data, data + size));
  JsonDocument page;
  page.Parse(body);
  page.GetDocument("extra").GetDocument("has_more").ToJson();
  page.GetDocument("status_code").ToJson();
  page.GetText("extra.max_time");
  page.GetText("data.prompts");
  JsonDocument items = page.GetDocument("data").GetDocument("items");
  std::int32_t count = items.GetCount();
  for (std::int32_t i = 0; i < count && i < 50; ++i) {
    items.GetElementDocument(i).GetText("id");
    items.GetElementDocument(i).GetText("video.url_list[0]");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::thread worker(ReadListPage, data, size);
  worker.join();
  return 0;
}
