// Google Benchmark figures for the hot helpers: text cutting and replacing
// over a large page, UTF-8 conversion, a list page read as the worker reads
// it, and cookie merging.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "json/json_document.h"
#include "net/cookies.h"
#include "util/code_page.h"
#include "util/text.h"

namespace {

using namespace vidlark;

// About 1 MiB of share-page-like HTML in code page 936, the markers near its end.
const Text& LargePage() {
  static const Text page = [] {
    Text chunk = Local("<div class=\"item\">猫咪的日常 周末去海边看日落 第一次做红烧肉</div>\n");
    Text text;
    while (text.size() < (1u << 20)) text += chunk;
    return text + "<input id=\"ShareAppDesc\" value=\"abc\" /><script>{\"create_time\":1504681200,}</script>";
  }();
  return page;
}

void BM_TextBetween(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextBetween(LargePage(), "ShareAppDesc\" value=\"", "\" />"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargePage().size()));
}
BENCHMARK(BM_TextBetween);

void BM_ReplaceMany(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReplaceMany(LargePage(), std::nullopt, std::nullopt, std::nullopt, "?", "", ":", "-"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargePage().size()));
}
BENCHMARK(BM_ReplaceMany);

void BM_Utf8ToLocal(benchmark::State& state) {
  std::string utf8 = GbkToUtf8(LargePage());
  ByteBuffer bytes(utf8.begin(), utf8.end());
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToLocal(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Utf8ToLocal);

Text ListPage() {
  Text items;
  for (int i = 0; i < 21; ++i) {
    if (!items.empty()) items += ",";
    items += R"({"id":"71000000000000)" + std::to_string(1000 + i) +
             R"(","video":{"url_list":["http://127.0.0.1:1/media/7.mp4?sign=demo&line=0&ratio=720p"]}})";
  }
  return R"({"status_code":0,"extra":{"now":1,"has_more":true,"max_time":1796040000000},"data":{"prompts":"","items":[)" +
         items + "]}}";
}

// The worker's reads of one page: has_more, status_code, max_time, the items,
// their count, and each item's id and media URL (one document per item).
void BM_ListPageReads(benchmark::State& state) {
  const Text body = ListPage();
  JsonDocument page;
  for (auto _ : state) {
    page.Parse(body);
    benchmark::DoNotOptimize(page.GetDocument("extra").GetDocument("has_more").ToJson());
    benchmark::DoNotOptimize(page.GetDocument("status_code").ToJson());
    benchmark::DoNotOptimize(page.GetText("extra.max_time"));
    JsonDocument items = page.GetDocument("data").GetDocument("items");
    std::int32_t count = items.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
      JsonDocument item = items.GetElementDocument(i);
      benchmark::DoNotOptimize(item.GetText("id"));
      benchmark::DoNotOptimize(item.GetText("video.url_list[0]"));
    }
  }
}
BENCHMARK(BM_ListPageReads)->Unit(benchmark::kMillisecond);

void BM_CookieMerge(benchmark::State& state) {
  Text headers;
  for (int i = 0; i < 20; ++i)
    headers += "Set-Cookie: name" + std::to_string(i) + "=value" + std::to_string(i) + "; path=/\r\n";
  Text fresh = CollectResponseCookies(headers);
  for (auto _ : state) {
    Text jar = "a=1; b=2; name3=old; c=3";
    Text incoming = fresh;
    benchmark::DoNotOptimize(CookieMerge(jar, incoming));
  }
}
BENCHMARK(BM_CookieMerge);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // the script engine needs one
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
