// "设置…": the window's settings in one small dialog. The values it is given
// are shown; OK hands back what the user chose (a proxy URL checked as the
// console runner checks --proxy). While a job runs it only shows them.
#pragma once

#include <QDialog>
#include <filesystem>

#include "settings/app_settings.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vidlark::app {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `defaultFolder`: where videos go when no folder is chosen. `readOnly`:
  // a job runs, and nothing can be changed.
  SettingsDialog(QWidget* parent, const AppSettings& values, const std::filesystem::path& defaultFolder, bool readOnly);

  // What the dialog holds now; after OK, what the user chose.
  AppSettings Values() const;

  void accept() override;

  // A line above the buttons that tells of something done for the user.
  void ShowNotice(const QString& text);

 private:
  void ShowFolder();
  void ChooseFolder();
  void ShowProxyKind();
  // The proxy as entered; false (with the reason shown) when the URL is none.
  bool ReadProxy(ProxyChoice& proxy) const;

  AppSettings values_;
  const std::filesystem::path defaultFolder_;
  // The stored proxy URL as shown, its password masked; unchanged, it stands for the stored one.
  QString shownProxyUrl_;

  QLineEdit* folder_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* reset_ = nullptr;
  QSpinBox* parallel_ = nullptr;
  QSpinBox* rate_ = nullptr;
  QDoubleSpinBox* gap_ = nullptr;
  QComboBox* proxyKind_ = nullptr;
  QLineEdit* proxyUrl_ = nullptr;
  QCheckBox* writeNfo_ = nullptr;
  QLabel* problem_ = nullptr;
  QLabel* notice_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace vidlark::app
