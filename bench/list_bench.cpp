// The window's list under a long job, on Qt's offscreen platform: what one
// listed row costs the window's thread (a row with its texts and status, the
// scroll to the bottom) with few and with 10,000 rows, what painting the list costs at
// either size, and one progress step of the downloading row, painted; and
// 查看存档 opened over an archive of 10,000 videos.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/catalogue_dialog.h"
#include "app/main_window.h"
#include "app/video_list_model.h"
#include "util/code_page.h"

namespace vidlark::app {
namespace {

MainWindow* window = nullptr;

QTableView& ListView() { return *window->findChild<QTableView*>(QString::fromUtf8("超级列表框1")); }

// One row as the job lists it, and the repaint and scroll that go with it.
void ListOneRow() {
  static const VideoRecord video = [] {
    VideoRecord record;
    record.description = Local("周末去海边看日落 第1集");
    record.publishTimeText = "2026-11-30 20:00:00";
    record.mediaUrl = "http://127.0.0.1:1/media/7100000000000000000.mp4?sign=demo";
    return record;
  }();
  window->List().AddVideoRow(video);
  window->FollowNewestRow();
}

void FillList(std::int64_t rows) {
  window->List().Clear();
  for (std::int64_t i = 0; i < rows; ++i) ListOneRow();
  QApplication::processEvents();
}

// One more row with state.range(0) rows already listed (the measured rows add
// some more); the paint that follows is measured below.
void BM_ListARow(benchmark::State& state) {
  FillList(state.range(0));
  for (auto _ : state) ListOneRow();
  QApplication::processEvents();
}
BENCHMARK(BM_ListARow)->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Painting the visible rows at the bottom of state.range(0) rows.
void BM_PaintTheList(benchmark::State& state) {
  FillList(state.range(0));
  for (auto _ : state) ListView().viewport()->repaint();
}
BENCHMARK(BM_PaintTheList)->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A progress step of the downloading row at the bottom of 10,000 rows, painted.
void BM_ProgressStep(benchmark::State& state) {
  FillList(10000);
  std::int32_t last = window->List().rowCount() - 1;
  std::uint64_t received = 0;
  for (auto _ : state) {
    received = (received + 4096) % (1 << 20);
    window->List().SetProgress(last, MediaDownloadProgress{received, 1 << 20});
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ProgressStep)->Unit(benchmark::kMicrosecond);

// 查看存档 over an archive of 10,000 videos whose files are there: read,
// sorted, each file looked at, the dialog shown and painted.
void BM_OpenCatalogue(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vidlark-catalogue-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::ofstream archive(folder / ".vidlark-archive");
    for (int i = 0; i < 10000; ++i) {
      const std::string file = "video " + std::to_string(i) + ".MP4";
      std::ofstream(folder / file) << "v";
      archive << R"({"id":")" << i << R"(","file":")" << file << R"(","size":1048576,"publishSeconds":)"
              << 1500000000 + i << R"(,"description":"周末去海边看日落 第)" << i
              << R"(集","timeText":"2017-7-14 10:40:00"})"
              << "\n";
    }
  }
  for (auto _ : state) {
    CatalogueDialog catalogue(window, "36180427593", folder, [](const std::filesystem::path&) {});
    catalogue.show();
    QApplication::processEvents();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vidlark::app

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  auto shown = std::make_unique<vidlark::app::MainWindow>(
      vidlark::app::WindowSettings{"http://127.0.0.1:1", std::filesystem::temp_directory_path()});
  vidlark::app::window = shown.get();
  shown->show();
  QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
