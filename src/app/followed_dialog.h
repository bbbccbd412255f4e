// 关注: the profiles the user follows, from the settings file that the window
// and vidlark-cli share. It follows the ID in the main window's box, stops
// following, checks the chosen profiles (or all) now through the main
// window's job, opens a profile's folder or its catalogue, and switches the
// automatic checks every six hours. Not modal: the main window's button still
// pauses and resumes a check.
#pragma once

#include <QDialog>
#include <filesystem>
#include <map>
#include <vector>

#include "util/text.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSettings;
class QTableView;

namespace vidlark::app {

class AutomaticChecks;
class FollowedHost;
class FollowedModel;

class FollowedDialog : public QDialog {
  Q_OBJECT

 public:
  // `window`: the window whose job runs the checks; it tells the dialog
  // through HostBusyChanged and FollowedChanged.
  FollowedDialog(FollowedHost& window, QSettings& store, AutomaticChecks& automatic);

  // The window became busy or free; a check moved on or recorded `checkedUserId`.
  void HostBusyChanged();
  void FollowedChanged(const QString& checkedUserId);

  FollowedModel& Model() { return *model_; }
  // What the last action said, below the list; for tests.
  QString Said() const;

  // The focus on 关注 when the ID in the main window's box is one not followed
  // yet, else on the list; when the dialog opens, or is brought forward.
  void FocusForTheTypedId();

  // The actions, as their buttons run them.
  void FollowTheIdInTheBox();
  void UnfollowSelected();
  void CheckNow();
  void OpenFolderOfSelected();
  void OpenCatalogueOfSelected();

 private:
  // Reads the list again, and the archives of profiles not read before or
  // of `changed` (one a check has just saved into).
  void Reload(const Text& changed = Text());
  void ShowChecking();
  void ShowAutomatic();
  void UpdateButtons();
  std::vector<Text> SelectedIds() const;
  void Say(const QString& text);

  FollowedHost& window_;
  QSettings& store_;
  AutomaticChecks& automatic_;
  FollowedModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QPushButton* follow_ = nullptr;
  QPushButton* unfollow_ = nullptr;
  QPushButton* checkNow_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPushButton* catalogue_ = nullptr;
  QCheckBox* automaticBox_ = nullptr;
  QLabel* automaticState_ = nullptr;
  QLabel* said_ = nullptr;
  // Videos each profile's archive held when last read, below `countedIn_`.
  std::map<Text, std::size_t> archived_;
  std::filesystem::path countedIn_;
};

}  // namespace vidlark::app
