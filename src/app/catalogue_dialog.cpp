/*
 * Builds the catalogue dialog: a CatalogueModel read from the profile's folder sits behind a
 * QSortFilterProxyModel that the filter box narrows, and the table view shows the proxy's rows.
 * Row numbers from the view and the menu are the proxy's, so FileOf and RowMenu map them back to
 * the model's rows before they ask for a file or a description. A double-click opens the row's
 * video, and the context menu shows it in its folder or copies its description. The optional
 * verify callback adds a button that runs it and then closes the dialog.
 */
#include "app/catalogue_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/catalogue_model.h"
#include "app/desktop_files.h"
#include "util/qt_text.h"

namespace vidlark::app {

CatalogueDialog::CatalogueDialog(QWidget* parent, const Text& userId, const std::filesystem::path& userFolder,
                                 SayCannotOpen cannotOpen, std::function<void()> verify)
    : QDialog(parent), cannotOpen_(std::move(cannotOpen)) {
  setWindowTitle(QString::fromUtf8("查看存档：用户ID %1").arg(ToQString(userId)));
  model_ = new CatalogueModel(userFolder, this);
  shown_ = new QSortFilterProxyModel(this);
  shown_->setSourceModel(model_);
  // Only the description column is matched, ignoring case; the filter box feeds
  // setFilterFixedString, so what is typed is matched literally, not as a pattern.
  shown_->setFilterKeyColumn(CatalogueModel::Description);
  shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  filter_ = new QLineEdit(this);
  filter_->setObjectName("筛选");
  filter_->setPlaceholderText(QString::fromUtf8("按视频描述筛选"));
  filter_->setClearButtonEnabled(true);
  filter_->setAccessibleName(QString::fromUtf8("按视频描述筛选"));
  connect(filter_, &QLineEdit::textChanged, shown_, &QSortFilterProxyModel::setFilterFixedString);

  view_ = new QTableView(this);
  view_->setObjectName("存档");
  view_->setModel(shown_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row is fixed at one line of text plus 6 pixels, so long descriptions never make a row
  // taller.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setSectionResizeMode(CatalogueModel::Description, QHeaderView::Stretch);
  view_->setColumnWidth(CatalogueModel::PublishTime, 140);
  view_->setColumnWidth(CatalogueModel::Size, 80);
  // The widest mark, a gone video's with its date, whole in the face in use.
  view_->setColumnWidth(CatalogueModel::Marks,
                        view_->fontMetrics().horizontalAdvance(QString::fromUtf8("已从主页消失（0000-00-00）")) + 16);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    // A right-click below the last row has no index, so no menu appears.
    if (!index.isValid()) return;
    QMenu* menu = RowMenu(index.row());
    // RowMenu leaves the menu to its caller; without this, each right-click's menu would stay
    // alive as a child of the dialog until the dialog goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view_->viewport()->mapToGlobal(at));
  });
  connect(view_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenOnDesktop(FileOf(index.row()), cannotOpen_); });

  count_ = new QLabel(model_->CountLine(), this);
  count_->setObjectName("计数");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(view_);
  auto* below = new QHBoxLayout;
  below->addWidget(count_, 1);
  // The default empty std::function means there is no archive check to offer, so no button is
  // made.
  if (verify) {
    auto* check = new QPushButton(QString::fromUtf8("检查存档"), this);
    check->setObjectName("检查存档");
    check->setToolTip(QString::fromUtf8("在主窗口中核对每个文件的大小和内容校验值"));
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, [this, verify = std::move(verify)] {
      verify();
      // The check runs in the main window, so the dialog closes once it has been started.
      close();
    });
    below->addWidget(check);
  }
  layout->addLayout(below);
  resize(760, 520);
}

std::filesystem::path CatalogueDialog::FileOf(int shownRow) const {
  // With a filter typed, shown row 0 may be row 7 of the model; mapping through column 0 of the
  // proxy gives the model's row.
  return model_->File(shown_->mapToSource(shown_->index(shownRow, 0)).row());
}

QMenu* CatalogueDialog::RowMenu(int shownRow) {
  auto* menu = new QMenu(this);
  const std::filesystem::path file = FileOf(shownRow);
  const QString description = model_->DescriptionOf(shown_->mapToSource(shown_->index(shownRow, 0)).row());
  // The file manager answers later, or not at all: the menu may be gone by then.
  menu->addAction(QString::fromUtf8("打开所在文件夹"), menu,
                  [file, cannotOpen = cannotOpen_] { ShowInFolder(file, cannotOpen); });
  menu->addAction(QString::fromUtf8("复制视频描述"), menu,
                  [description] { QApplication::clipboard()->setText(description); });
  return menu;
}

}  // namespace vidlark::app
