#include "app/user_id_history.h"

#include <QSettings>

#include "job/user_id.h"
#include "settings/settings_file.h"
#include "util/qt_text.h"

namespace vidlark::app {
namespace {

constexpr const char* kKey = "window/recentUserIds";

}  // namespace

UserIdHistory::UserIdHistory(QSettings& store) : store_(store) {
  const QVariant value = store_.value(kKey);
  // Whatever else the file holds (edited by hand, or damaged) is left out, not trusted.
  if (!value.canConvert<QStringList>()) return;
  for (const QString& typed : value.toStringList()) {
    std::optional<Text> id = CheckedUserId(ToText(typed));
    if (id && !ids_.contains(ToQString(*id)) && ids_.size() < kKept) ids_.append(ToQString(*id));
  }
}

void UserIdHistory::Remember(const QString& id) {
  ids_.removeAll(id);
  ids_.prepend(id);
  while (ids_.size() > kKept) ids_.removeLast();
  store_.setValue(kKey, ids_);
  SyncSettings(store_);
}

}  // namespace vidlark::app
