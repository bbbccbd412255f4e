/*
 * Builds a row's context menu. Each action captures its path or text by value when the menu is
 * made, so triggering it later reads nothing from the model. What the desktop fails to open is
 * passed to cannotOpen.
 */
#include "app/list_menu.h"

#include <QApplication>
#include <QClipboard>

#include "app/desktop_files.h"
#include "job/save_folders.h"
#include "util/qt_text.h"

namespace vidlark::app {

void OpenOnDesktop(const std::filesystem::path& path, const SayCannotOpen& cannotOpen) {
  // cannotOpen is called only when OpenPath reports failure.
  if (!OpenPath(path)) cannotOpen(path);
}

QMenu* MakeListMenu(QWidget* parent, const VideoListModel& model, int row, const std::filesystem::path& saveFolder,
                    const SayCannotOpen& cannotOpen) {
  auto* menu = new QMenu(parent);
  const std::filesystem::path file = model.SavedFile(row);
  // For -1, or a row past the end, the copy actions are disabled; the open actions depend only on
  // whether SavedFile returned a path.
  const bool isRow = row >= 0 && row < model.rowCount();
  QAction* open =
      menu->addAction(QString::fromUtf8("打开视频"), menu, [file, cannotOpen] { OpenOnDesktop(file, cannotOpen); });
  // The file manager answers later, or not at all: the menu may be gone by then.
  QAction* show = menu->addAction(QString::fromUtf8("打开所在文件夹"), menu,
                                  [file, cannotOpen] { ShowInFolder(file, cannotOpen); });
  open->setEnabled(!file.empty());
  show->setEnabled(!file.empty());
  menu->addSeparator();
  const QString url = ToQString(model.Cell(row, ListColumn::VideoUrl));
  const QString description = ToQString(model.Cell(row, ListColumn::Description));
  QAction* copyUrl =
      menu->addAction(QString::fromUtf8("复制视频地址"), menu, [url] { QApplication::clipboard()->setText(url); });
  QAction* copyDescription = menu->addAction(QString::fromUtf8("复制视频描述"), menu,
                                             [description] { QApplication::clipboard()->setText(description); });
  copyUrl->setEnabled(isRow && !url.isEmpty());
  copyDescription->setEnabled(isRow);
  menu->addSeparator();
  // The caption names the folder: where files go is plain before the first is saved.
  QAction* openFolder = menu->addAction(QString::fromUtf8("打开保存文件夹（%1）").arg(PathToQString(saveFolder)), menu,
                                        [saveFolder, cannotOpen] { OpenOnDesktop(saveFolder, cannotOpen); });
  // Enabled only if the save folder exists as a directory when the menu is built.
  openFolder->setEnabled(IsDirectory(saveFolder));
  return menu;
}

}  // namespace vidlark::app
