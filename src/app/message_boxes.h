// The window's message boxes: no owner and not modal, so that the main window
// and other boxes stay usable; the desktop is told as well when the window is
// not the active one. All of them close with the window.
#pragma once

#include <QString>
#include <functional>
#include <list>
#include <optional>

#include "job/job_summary.h"
#include "util/text.h"

class QMessageBox;
class QWidget;

namespace vidlark::app {

class MessageBoxes {
 public:
  // `window`: whose icon the boxes carry, and whether it is active decides the desktop notice.
  explicit MessageBoxes(QWidget& window) : window_(window) {}

  // A box with one OK button, not shown yet.
  QMessageBox* Make(const Text& title, const Text& text);
  // Shows `box`; `closed` runs when it goes.
  void Show(
      QMessageBox* box, std::function<void()> closed = [] {});
  // With a job's `summary` it warns when videos failed, and below the text
  // come the failures, why the job ended early, the counts and the folder.
  // `details`, when there are some, under the box's 显示详细信息.
  void Open(
      const Text& title, const Text& text, const std::optional<JobSummary>& summary = std::nullopt,
      std::function<void()> closed = [] {}, const QString& details = {});
  void CloseAll();

 private:
  QWidget& window_;
  std::list<QMessageBox*> open_;
};

}  // namespace vidlark::app
