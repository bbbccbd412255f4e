#include "app/user_id_suggestions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringListModel>

namespace vidlark::app {

UserIdSuggestions::UserIdSuggestions(QLineEdit& box, QSettings& store) : QObject(&box), box_(box), history_(store) {
  ids_ = new QStringListModel(history_.Ids(), this);
  completer_ = new QCompleter(ids_, &box_);
  // Most recent first, as remembered; those that begin with what is typed.
  completer_->setModelSorting(QCompleter::UnsortedModel);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  box_.setCompleter(completer_);
  box_.installEventFilter(this);
  // After the completer's own filter, so this one is asked first.
  completer_->popup()->installEventFilter(this);
  // An ID typed whole needs no suggestion: the list would only stand in the way.
  connect(&box_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (ids_->stringList().contains(text)) completer_->popup()->hide();
  });
}

void UserIdSuggestions::Remember(const QString& id) {
  history_.Remember(id);
  ids_->setStringList(history_.Ids());
}

bool UserIdSuggestions::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* popup = completer_->popup();
  // A press beside the open list closes it and does what it was aimed at (the
  // completer alone would only close it, and the click would be lost).
  if (watched == popup && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (!popup->rect().contains(popup->mapFromGlobal(at))) {
      popup->hide();
      if (auto* button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(at)); button && button->isEnabled()) {
        button->click();
      }
      return true;
    }
  }
  // Down in the ID box offers every remembered ID, whatever is typed.
  if (watched == &box_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
      static_cast<QKeyEvent*>(event)->modifiers() == 0) {
    if (!popup->isVisible() && ids_->rowCount() > 0) {
      completer_->setCompletionPrefix(QString());
      completer_->complete();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vidlark::app
