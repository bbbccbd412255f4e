// The real main window against the local service, saving into a temporary
// run directory; the test drives it as the user would and pumps its events.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "support/fake_vidlark_service.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "util/timestamp.h"

namespace vidlark::testing {

using app::ListColumn;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockLocaleReader(+[] { return true; });
    OpenWindow();
  }
  // A new window in place of the last, remembering what it remembers in `store`.
  void OpenWindow(QSettings* store = nullptr) {
    window.reset();
    window = std::make_unique<app::MainWindow>(app::WindowSettings{service.base(), program.path(), store});
    QObject::connect(window.get(), &app::MainWindow::closeCompleted, [this] { closed = true; });
    window->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    for (QMessageBox* box : Messages()) box->close();
    if (window->WorkerCount() > 0) {
      window->close();
      WaitUntil([this] { return window->WorkerCount() == 0; });
    }
    window.reset();
    QApplication::processEvents();
    SetClockLocaleReader(nullptr);
  }

  template <typename Widget>
  Widget* Child(const char* name) const {
    return window->findChild<Widget*>(QString::fromUtf8(name));
  }
  QPushButton* Button() const { return Child<QPushButton>("按钮_开始采集"); }
  std::string Caption() const { return Button()->text().toStdString(); }
  void Press() { Button()->click(); }
  QAbstractItemModel* Model() const { return Child<QTableView>("超级列表框1")->model(); }
  int Rows() const { return Model()->rowCount(); }
  std::string Cell(int row, ListColumn column) const {
    return Model()->index(row, static_cast<int>(column)).data().toString().toStdString();
  }

  // The open message boxes, oldest first.
  static std::vector<QMessageBox*> Messages() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) boxes.push_back(box);
    }
    return boxes;
  }

  // Pumps the window's events until `done` holds; false after `timeout`.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return testing::WaitUntil(done, timeout, [] { QApplication::processEvents(QEventLoop::AllEvents, 5); });
  }
  // Pumps the window's events through the quiet period: a paused job must not
  // move meanwhile.
  static void PumpThroughQuietPeriod() {
    WaitUntil([] { return false; }, kQuietPeriod);
  }

  static FakeVideo Video(int n, const std::string& createTime = "1504681200") {
    return FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n),
                     std::to_string(std::stoll(createTime) - n), "media-bytes-of-" + std::to_string(n)};
  }
  std::filesystem::path SaveFolder() const { return program.path() / std::filesystem::path(u8"视频保存"); }
  std::vector<std::string> PartFiles() const {
    std::vector<std::string> parts;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(program.path(), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->path().extension() == ".part") parts.push_back(it->path().string());
    }
    return parts;
  }

  FakeVidlarkService service;
  TempFolder program;
  std::unique_ptr<app::MainWindow> window;
  bool closed = false;
};

}  // namespace vidlark::testing
