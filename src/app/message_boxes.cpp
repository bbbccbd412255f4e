#include "app/message_boxes.h"

#include <QMessageBox>
#include <QWidget>

#include "app/desktop_notification.h"
#include "job/job_texts.h"
#include "util/qt_text.h"

namespace vidlark::app {

QMessageBox* MessageBoxes::Make(const Text& title, const Text& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, ToQString(title), ToQString(text), QMessageBox::Ok, nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowIcon(window_.windowIcon());
  // Wide enough for the window system to show its title beside the buttons,
  // and for the job's counts below the message.
  box->setStyleSheet("QLabel { min-width: 300px; }");
  return box;
}

void MessageBoxes::Show(QMessageBox* box, std::function<void()> closed) {
  // A job that ends while the user looks at another window is told on the desktop too.
  if (!window_.isActiveWindow()) {
    QString body = box->text();
    if (!box->informativeText().isEmpty()) body += "\n" + box->informativeText();
    NotifyDesktop(box->windowTitle(), body, window_.windowIcon());
  }
  open_.push_back(box);
  QObject::connect(box, &QObject::destroyed, &window_, [this, box, closed = std::move(closed)] {
    open_.remove(box);
    closed();
  });
  box->show();
}

void MessageBoxes::Open(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                        std::function<void()> closed, const QString& details) {
  QMessageBox* box = Make(title, text);
  // The text stays the job's own; what it did goes below it, failures first.
  if (summary) {
    if (summary->failed > 0) box->setIcon(QMessageBox::Warning);
    box->setInformativeText(ToQString(EndDetailsText(*summary)));
  }
  if (!details.isEmpty()) box->setDetailedText(details);
  Show(box, std::move(closed));
}

void MessageBoxes::CloseAll() {
  for (QMessageBox* box : std::list<QMessageBox*>(open_)) box->close();
}

}  // namespace vidlark::app
