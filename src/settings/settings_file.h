// Writing the settings file out. QSettings writes it whole beside itself and
// renames it over the old one (QSaveFile), keeping the old file's
// permissions: a crash or a full disk leaves the old file or the new. What
// it does not do is keep a password private, so a new file (and the folder
// the program makes for it) is made owner-only first, and an existing file
// that holds a proxy password in the clear is narrowed to owner-only.
#pragma once

class QSettings;

namespace vidlark {

struct SettingsWritten {
  bool ok = false;        // the file holds what was set
  bool narrowed = false;  // it was readable by others, and holds a password: now it is not
};

SettingsWritten SyncSettings(QSettings& store);

// Whether a narrowing is still to be told to the user (in the settings
// dialog, once), and forgetting it once told.
bool NarrowingUntold(const QSettings& store);
void NarrowingTold(QSettings& store);

}  // namespace vidlark
