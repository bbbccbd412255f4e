// The ID box's suggestions: the IDs that started a job, most recent first,
// offered under the box as one types (Down offers them all). An ID typed
// whole needs none, and a press beside the open list does what it was aimed
// at: the list never swallows a click on 开始下载.
#pragma once

#include <QObject>
#include <optional>

#include "app/user_id_history.h"

class QCompleter;
class QLineEdit;
class QSettings;
class QStringListModel;

namespace vidlark::app {

class UserIdSuggestions : public QObject {
  Q_OBJECT

 public:
  // On `box`, with the history kept in `store`.
  UserIdSuggestions(QLineEdit& box, QSettings& store);

  // `id` started a job: first among the suggestions from now on.
  void Remember(const QString& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit& box_;
  UserIdHistory history_;
  QStringListModel* ids_ = nullptr;
  QCompleter* completer_ = nullptr;
};

}  // namespace vidlark::app
