// Writing the settings file out. QSettings writes it whole beside itself and
// renames it over the old one (QSaveFile), keeping the old file's
// permissions: a crash or a full disk leaves the old file or the new. What
// it does not do is keep a password private, so a new file (and the folder
// the program makes for it) is made owner-only first, and an existing file
// that holds a proxy password in the clear is narrowed to owner-only.
//
// Writers take turns: every change, from any process, is made under a lock
// file beside the settings file, on the file as it is at that moment, and sets
// or removes only its own keys. Readers never need the lock: the file is
// replaced whole.
#pragma once

#include <QString>
#include <functional>

class QSettings;

namespace vidlark {

struct SettingsWritten {
  bool ok = false;        // the file holds what was set
  bool narrowed = false;  // it was readable by others, and holds a password: now it is not
  QString reason;         // why not, for the user, when !ok
};

// Why the settings file cannot be read as it stands; empty when it can be,
// or when there is none yet (no file is no settings, not damaged ones).
QString SettingsReadError(QSettings& store);

// Makes one change: takes the writer lock, reads the file afresh, lets
// `change` set and remove its keys (it returns false to change nothing), and
// writes the file. A file that cannot be read is never written over.
SettingsWritten EditSettings(QSettings& store, const std::function<bool(QSettings&)>& change);

// Writes what was set on `store` since it was last written, as one change.
SettingsWritten SyncSettings(QSettings& store);

// Whether a narrowing is still to be told to the user (in the settings
// dialog, once), and forgetting it once told.
bool NarrowingUntold(const QSettings& store);
void NarrowingTold(QSettings& store);

}  // namespace vidlark
