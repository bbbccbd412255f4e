/*
 * Builds the 关注 window around a table of FollowedModel rows and keeps it in step with the settings
 * file, the host window's job and the automatic checks. Reload rereads the followed list from the
 * store, counts each profile's archived videos once per run directory into archived_, and restores
 * the selection by ID. ShowChecking and ShowAutomatic then push the host's check progress and the
 * automatic-check state into the model and the labels. The action slots work on SelectedIds, write
 * through Follow, Unfollow or SetLabel, report the result or the write's reason through Say, and
 * reload afterwards; a folder watcher with a 200 ms single-shot timer rereads everything after
 * outside changes.
 */
#include "app/followed_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/automatic_checks.h"
#include "app/followed_host.h"
#include "app/followed_model.h"
#include "app/list_menu.h"
#include "job/save_folders.h"
#include "job/user_archive.h"
#include "job/user_id.h"
#include "settings/followed_check.h"
#include "settings/settings_file.h"
#include "util/qt_text.h"

namespace vidlark::app {
namespace {

// One format for check times, used both in the automatic-check state text and in every row's
// next-check cell.
QString TimeText(std::int64_t at) { return ToQString(CheckTimeText(at)); }

}  // namespace

FollowedDialog::FollowedDialog(FollowedHost& window, QSettings& store, AutomaticChecks& automatic)
    // A window of its own, not one kept above the main window: the user
    // types the next ID there, and watches a check's list and progress.
    : QDialog(nullptr), window_(window), store_(store), automatic_(automatic) {
  setWindowIcon(window.ProgramIcon());
  // An ordinary window, which the main window can be brought above (a dialog
  // would be kept above it by the window manager).
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("关注"));
  // SetLabel writes the typed label; when it keeps none, the row's current label is returned, so a
  // failed write leaves the cell showing what it showed before and the reason appears below the
  // list.
  model_ = new FollowedModel(
      [this](const Text& userId, const QString& label) {
        SettingsWritten written;
        std::optional<QString> kept = SetLabel(store_, userId, label, &written);
        if (!written.ok) Say(written.reason);
        return kept.value_or(model_->LabelAt(model_->RowOf(userId)));
      },
      this);

  view_ = new QTableView(this);
  view_->setObjectName("关注列表");
  view_->setAccessibleName(QString::fromUtf8("关注的用户"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  QHeaderView* header = view_->horizontalHeader();
  header->setSectionResizeMode(FollowedModel::LastCheck, QHeaderView::Stretch);
  // The user ID column is sized in digit widths, 14 of them, so it follows the font; the other
  // columns get fixed pixel widths and LastCheck stretches over what is left.
  const int digit = view_->fontMetrics().horizontalAdvance(QString("0"));
  view_->setColumnWidth(FollowedModel::UserId, 14 * digit);
  view_->setColumnWidth(FollowedModel::Label, 120);
  view_->setColumnWidth(FollowedModel::Archived, 60);
  view_->setColumnWidth(FollowedModel::NextCheck, 130);

  // Each button's objectName is its caption, so it can be found by that name;
  // setAutoDefault(false) keeps Enter from pressing it unless it has the focus.
  auto button = [this](const char* caption, const char* tip) {
    auto* made = new QPushButton(QString::fromUtf8(caption), this);
    made->setObjectName(QString::fromUtf8(caption));
    made->setToolTip(QString::fromUtf8(tip));
    made->setAutoDefault(false);
    return made;
  };
  follow_ = button("关注", "关注主窗口用户ID框中的用户");
  unfollow_ = button("取消关注", "不再关注选中的用户；文件和存档保留");
  checkNow_ = button("立即检查", "在主窗口中依次检查选中的用户；未选中时检查全部");
  openFolder_ = button("打开文件夹", "打开选中用户的保存文件夹");
  catalogue_ = button("查看存档", "查看选中用户的存档");
  connect(follow_, &QPushButton::clicked, this, &FollowedDialog::FollowTheIdInTheBox);
  connect(unfollow_, &QPushButton::clicked, this, &FollowedDialog::UnfollowSelected);
  connect(checkNow_, &QPushButton::clicked, this, &FollowedDialog::CheckNow);
  // A shortcut of the dialog's own: the button's caption changes, and with it the button's shortcut.
  auto* checkKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // Going through click() only when enabled makes F5 obey the same rules as the button: rows must
  // exist and the host must not be busy.
  connect(checkKey, &QShortcut::activated, this, [this] {
    if (checkNow_->isEnabled()) checkNow_->click();
  });
  checkNow_->setToolTip(checkNow_->toolTip() + " (F5)");
  connect(openFolder_, &QPushButton::clicked, this, &FollowedDialog::OpenFolderOfSelected);
  connect(catalogue_, &QPushButton::clicked, this, &FollowedDialog::OpenCatalogueOfSelected);
  // Enter or a double-click on a profile opens its catalogue; on its label, the label's editor.
  connect(view_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    if (index.column() != FollowedModel::Label) OpenCatalogueOfSelected();
  });

  automaticBox_ = new QCheckBox(QString::fromUtf8("自动检查（每6小时）"), this);
  automaticBox_->setObjectName("自动检查");
  automaticState_ = new QLabel(this);
  automaticState_->setObjectName("自动检查状态");
  automaticState_->setWordWrap(true);
  automaticState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Only the user's click switches; the box then shows what the keeper answers.
  connect(automaticBox_, &QCheckBox::clicked, this, [this](bool on) {
    // The box stays disabled until ShowAutomatic runs, here or on AutomaticChecks::changed; that
    // sets the checked state from Enabled(), so a switch that was refused snaps back.
    automaticBox_->setEnabled(false);
    automatic_.SetEnabled(on);
    ShowAutomatic();
  });

  said_ = new QLabel(this);
  said_->setObjectName("提示");
  said_->setWordWrap(true);
  said_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  close->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("关闭"));
  // No button is pressed by Enter unless it has the focus: Enter in the list opens a catalogue.
  close->button(QDialogButtonBox::Close)->setAutoDefault(false);
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* actions = new QHBoxLayout;
  for (QPushButton* action : {follow_, unfollow_, checkNow_, openFolder_, catalogue_}) actions->addWidget(action);
  actions->addStretch();
  auto* automaticRow = new QHBoxLayout;
  automaticRow->addWidget(automaticBox_);
  automaticRow->addWidget(automaticState_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addLayout(actions);
  layout->addLayout(automaticRow);
  layout->addWidget(said_);
  layout->addWidget(close);
  resize(780, 420);

  // The buttons depend on the selection; UpdateButtons also runs after every Reload and every
  // change of the host's busy state.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FollowedDialog::UpdateButtons);
  connect(&automatic_, &AutomaticChecks::changed, this, &FollowedDialog::ShowAutomatic);
  // vidlark-cli (--follow, a check, the system's timer) changes the file while
  // the dialog is open: it shows what the file says, soon after each change.
  // The file is replaced whole, so its folder is watched too.
  auto* reloadSoon = new QTimer(this);
  reloadSoon->setSingleShot(true);
  reloadSoon->setInterval(200);
  connect(reloadSoon, &QTimer::timeout, this, [this] {
    archived_.clear();  // a check elsewhere may have saved into any archive
    Reload();
    ShowChecking();
  });
  auto* watcher = new QFileSystemWatcher(this);
  watcher->addPath(QFileInfo(store_.fileName()).absolutePath());
  // Each directoryChanged restarts the single-shot timer, so a burst of changes less than 200 ms
  // apart yields one reload.
  connect(watcher, &QFileSystemWatcher::directoryChanged, reloadSoon, qOverload<>(&QTimer::start));
  // Reload comes first: ShowChecking and ShowAutomatic mark the rows it made, and
  // FocusForTheTypedId needs them to tell whether the typed ID is already followed.
  Reload();
  ShowChecking();
  ShowAutomatic();
  automatic_.Refresh();
  FocusForTheTypedId();
}

void FollowedDialog::HostBusyChanged() {
  // "正在主窗口中检查…" is over once the window is free again.
  if (!window_.Busy()) Say(QString());
  UpdateButtons();
}

// Only the checked profile's cached archive count is dropped and read again; the other rows keep
// their counts.
void FollowedDialog::FollowedChanged(const QString& checkedUserId) {
  Reload(ToText(checkedUserId));
  ShowChecking();
}

void FollowedDialog::FocusForTheTypedId() {
  // Opened to follow the ID just typed: 关注 is one key away. Else the list.
  const std::optional<Text> typed = CheckedUserId(window_.UserIdText());
  // RowOf returns -1 for an ID not in the list; an ID that fails CheckedUserId also leaves the
  // focus on the list.
  if (typed && model_->RowOf(*typed) < 0) {
    follow_->setFocus();
  } else {
    view_->setFocus();
  }
}

QString FollowedDialog::Said() const { return said_->text(); }

void FollowedDialog::Say(const QString& text) { said_->setText(text); }

void FollowedDialog::Reload(const Text& changed) {
  // Another program (vidlark-cli, the system's timer) may have changed the file.
  store_.sync();
  // The selection is saved by ID because SetRows resets the model, which clears the view's
  // selection; afterwards only IDs still listed are selected again.
  const std::vector<Text> selected = SelectedIds();
  const std::filesystem::path runDirectory = window_.RunDirectoryNow();
  // Counts belong to one run directory: if they were read under A and RunDirectoryNow now returns
  // B, every cached count is dropped and read again under B.
  if (runDirectory != countedIn_) {
    archived_.clear();
    countedIn_ = runDirectory;
  }
  // Erasing `changed` makes the loop below read its archive again.
  archived_.erase(changed);
  std::vector<FollowedModel::Row> rows;
  for (FollowedProfile& profile : ReadFollowed(store_)) {
    auto counted = archived_.find(profile.userId);
    if (counted == archived_.end()) {
      // Read without a request and without the folder's lock, as the catalogue is.
      counted = archived_.emplace(profile.userId, ReadArchive(UserFolder(runDirectory, profile.userId)).size()).first;
    }
    rows.push_back(FollowedModel::Row{std::move(profile), counted->second});
  }
  model_->SetRows(std::move(rows));
  for (const Text& id : selected) {
    if (int row = model_->RowOf(id); row >= 0) {
      view_->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  UpdateButtons();
}

void FollowedDialog::ShowChecking() {
  // With no check running, an empty Text is passed, and the model then marks no row as being
  // checked.
  model_->SetChecking(window_.CheckingNow().value_or(Text()), window_.CheckWaiting());
}

void FollowedDialog::ShowAutomatic() {
  const AutomaticChecks::Keeper keeper = automatic_.WhoKeeps();
  const bool on = automatic_.Enabled();
  automaticBox_->setChecked(on);
  // The box is disabled only while Asking, which also lifts the lock that a click set.
  automaticBox_->setEnabled(keeper != AutomaticChecks::Keeper::Asking);
  const std::optional<std::int64_t> next = automatic_.NextRun();
  QString state;
  switch (keeper) {
    case AutomaticChecks::Keeper::Asking: state = QString::fromUtf8("正在询问系统的定时器…"); break;
    case AutomaticChecks::Keeper::System:
      state = !on ? QString::fromUtf8("未开启（由系统定时器 vidlark-check.timer 执行，窗口关闭后也会检查）")
              : next ? QString::fromUtf8("下次检查：%1（系统定时器，窗口关闭后也会检查）").arg(TimeText(*next))
                     : QString::fromUtf8("已开启（系统定时器，窗口关闭后也会检查）");
      break;
    case AutomaticChecks::Keeper::Window: {
      // A portable copy's settings are not those the system's timer reads: it would check other profiles.
      const QString why = automatic_.Portable() ? QString::fromUtf8("便携版的设置不是系统定时器读取的那一份")
                                                : QString::fromUtf8("没有可用的系统定时器");
      // When the check is on but NextRun gives no time, the %1 slot is left blank.
      state =
          on ? QString::fromUtf8("下次检查：%1。%2：仅在本窗口打开时检查").arg(next ? TimeText(*next) : QString(), why)
             : QString::fromUtf8("%1：开启后仅在本窗口打开时检查").arg(why);
      break;
    }
  }
  // Any error reported by AutomaticChecks replaces the whole state text.
  if (!automatic_.Error().isEmpty()) state = QString::fromUtf8("无法更改系统定时器：") + automatic_.Error();
  automaticState_->setText(state);
  // Every row's next-check cell shows the same text: 未开启 when off, the next time when it is known,
  // else 已开启.
  model_->SetNextCheck(!on ? QString::fromUtf8("未开启") : next ? TimeText(*next) : QString::fromUtf8("已开启"));
}

void FollowedDialog::UpdateButtons() {
  // A single selected row enables the folder and catalogue buttons; any selection makes 检查 act on
  // the selection, and no selection makes it 全部检查 over all rows.
  const std::size_t selected = SelectedIds().size();
  const bool chosen = selected > 0;
  const bool one = selected == 1;
  const bool any = model_->rowCount() > 0;
  unfollow_->setEnabled(chosen);
  checkNow_->setEnabled(any && !window_.Busy());
  checkNow_->setText(QString::fromUtf8(chosen ? "立即检查" : "全部检查"));
  openFolder_->setEnabled(one);
  catalogue_->setEnabled(one);
}

std::vector<Text> FollowedDialog::SelectedIds() const {
  std::vector<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // Sorted by row, so actions and messages list IDs in table order rather than in the order the
  // rows were clicked.
  std::sort(rows.begin(), rows.end());
  std::vector<Text> ids;
  ids.reserve(rows.size());
  for (int row : rows) ids.push_back(model_->UserIdAt(row));
  return ids;
}

void FollowedDialog::FollowTheIdInTheBox() {
  const std::optional<Text> userId = CheckedUserId(window_.UserIdText());
  if (!userId) {
    Say(ToQString(UserIdRuleText()));
    return;
  }
  // Follow takes a list; with one ID, changed.front() says whether it was newly added (已关注) or
  // already followed (已在关注中).
  const FollowedChange change = Follow(store_, {*userId});
  if (!change.written.ok) {
    Say(change.written.reason);
    return;
  }
  const bool added = change.changed.front();
  Say(QString::fromUtf8(added ? "已关注：%1" : "已在关注中：%1").arg(ToQString(*userId)));
  // Reload runs before scrollTo so the newly followed row exists when RowOf looks for it.
  Reload();
  // Shown, not chosen: 全部检查 still checks every profile.
  view_->scrollTo(model_->index(model_->RowOf(*userId), 0));
}

void FollowedDialog::UnfollowSelected() {
  const std::vector<Text> ids = SelectedIds();
  if (ids.empty()) return;
  // On a failed write nothing is reloaded, so the list keeps showing the profiles as they were.
  if (const FollowedChange change = Unfollow(store_, ids); !change.written.ok) {
    Say(change.written.reason);
    return;
  }
  QStringList names;
  for (const Text& id : ids) names.append(ToQString(id));
  Say(QString::fromUtf8("已取消关注：%1（文件和存档保留）").arg(names.join(QString::fromUtf8("、"))));
  Reload();
}

void FollowedDialog::CheckNow() {
  std::vector<Text> ids = SelectedIds();
  // No selection means every listed row, in table order; an empty list then returns without asking
  // the host.
  if (ids.empty()) {
    for (int row = 0; row < model_->rowCount(); ++row) ids.push_back(model_->UserIdAt(row));
  }
  if (ids.empty()) return;
  // Passed as not automatic, so the check ends with one message rather than a desktop notice.
  if (!window_.CheckFollowed(ids, false)) {
    Say(QString::fromUtf8("主窗口正在下载：请等它结束后再检查"));
    return;
  }
  Say(QString::fromUtf8("正在主窗口中检查 %1 位用户").arg(ids.size()));
}

void FollowedDialog::OpenFolderOfSelected() {
  const std::vector<Text> ids = SelectedIds();
  if (ids.size() != 1) return;
  // Looked up under the run directory the next job would use, the same one in which Reload counts
  // archives.
  const std::filesystem::path folder = UserFolder(window_.RunDirectoryNow(), ids.front());
  std::error_code ignored;
  // The error_code overload turns a failed lookup into a missing folder instead of an exception.
  if (!std::filesystem::is_directory(folder, ignored)) {
    Say(QString::fromUtf8("还没有保存过这位用户的视频：") + PathToQString(folder));
    return;
  }
  OpenOnDesktop(folder, window_.CannotOpenHere());
}

void FollowedDialog::OpenCatalogueOfSelected() {
  const std::vector<Text> ids = SelectedIds();
  if (ids.size() == 1) window_.OpenCatalogueOf(ids.front());
}

}  // namespace vidlark::app
