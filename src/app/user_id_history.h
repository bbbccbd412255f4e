// The user IDs that started a job, most recent first, kept between runs of
// the window so that an archivist need not type a creator's ID again.
#pragma once

#include <QStringList>

class QSettings;

namespace vidlark::app {

class UserIdHistory {
 public:
  static constexpr int kKept = 20;

  // Reads what `store` holds; a value that is no list of IDs is an empty history.
  explicit UserIdHistory(QSettings& store);

  // Most recent first, at most kKept.
  const QStringList& Ids() const { return ids_; }
  // `id` started a job: it goes to the top (from wherever it was), the
  // oldest goes beyond kKept, and the store is written at once.
  void Remember(const QString& id);

 private:
  QSettings& store_;
  QStringList ids_;
};

}  // namespace vidlark::app
