#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "app/archive_jobs.h"
#include "app/automatic_checks.h"
#include "app/catalogue_dialog.h"
#include "app/desktop_files.h"
#include "app/download_route.h"
#include "app/followed_checks.h"
#include "app/followed_dialog.h"
#include "app/list_menu.h"
#include "app/settings_dialog.h"
#include "app/user_id_suggestions.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "job/user_id.h"
#include "settings/settings_file.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

static void LoadResources() { Q_INIT_RESOURCE(vidlark); }

namespace vidlark::app {
namespace {

// The program's icon at every size it is drawn in, so that it stays sharp at any scale.
QIcon IconOfAllSizes() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/vidlark/icons/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QString NarrowedText() {
  return QString::fromUtf8("设置文件原先其他用户也能读取，而其中保存着代理密码：现在只有您能读取它。");
}

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      jobs_(new JobController(this)),
      starter_(new JobStarter(settings, CurrentProxyChoice(), this)) {
  LoadResources();
  setWindowTitle(QString::fromUtf8("Vidlark下载助手 "));
  setWindowIcon(IconOfAllSizes());
  setFixedSize(kOuterWidth, kOuterHeight);
  // The captions were laid out for a 9-point face, the desktop's usual size.
  // Faces with narrow digits come first, so that a user ID fits its box.
  QFont face = font();
  face.setFamilies({"Microsoft YaHei UI", "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  face.setPointSize(9);
  setFont(face);
  controls_ = MakeWindowControls(*this, jobs_->List());
  columns_.emplace(*controls_.listView);
  automatic_ = new AutomaticChecks(settings_.store, settings_.systemTimerReadsStore, this);
  followedChecks_ = new FollowedChecks(*jobs_, *starter_, boxes_, *this, settings_.store, *automatic_, this);
  archiveJobs_ = new ArchiveJobs(*jobs_, *starter_, boxes_, *this, this);
  Connect();
  UpdateDateFilter();
  // The IDs that started a job are offered in the box; they are kept in the settings file.
  if (settings_.store != nullptr) suggestions_ = new UserIdSuggestions(*controls_.userIdEdit, *settings_.store);
  ShowSaveFolderTip();
  if (QScreen* screen = this->screen()) {
    QRect area = screen->geometry();
    move(area.left() + (area.width() - kOuterWidth) / 2, area.top() + (area.height() - kOuterHeight) / 2);
  }
}

MainWindow::~MainWindow() {
  delete followed_;
  // The controller's workers end (cancelled and joined) while what their
  // routes use (the date box's filter, the message boxes) is still here: the
  // window's members go before its children would.
  delete jobs_;
}

void MainWindow::Connect() {
  const WindowControls& c = controls_;
  // The list lives in the settings file; without one there is nowhere to keep it.
  c.followButton->setEnabled(settings_.store != nullptr);
  connect(c.followButton, &QPushButton::clicked, this, &MainWindow::OpenFollowed);
  connect(c.settingsButton, &QToolButton::clicked, this, &MainWindow::OpenSettings);
  connect(new QShortcut(QKeySequence(QString::fromUtf8("Ctrl+,")), this), &QShortcut::activated, this,
          &MainWindow::OpenSettings);
  connect(c.startButton, &QPushButton::clicked, this, &MainWindow::OnStartButtonClicked);
  // Type the ID, press Enter: the job starts (or pauses, or resumes) as with the button.
  connect(c.userIdEdit, &QLineEdit::returnPressed, c.startButton, &QPushButton::click);
  // The viewport narrows when the vertical scrollbar comes: the columns follow;
  // so does the number column, when the numbers grow a digit (or the list is cleared).
  c.listView->viewport()->installEventFilter(this);
  auto fitNumbers = [this] {
    if (columns_->FitNumberColumn()) columns_->FitToList();
  };
  connect(&jobs_->List(), &QAbstractItemModel::rowsInserted, this, fitNumbers);
  connect(&jobs_->List(), &QAbstractItemModel::modelReset, this, fitNumbers);
  connect(c.listView, &QWidget::customContextMenuRequested, this, &MainWindow::ShowListMenu);
  connect(c.listView, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenSavedVideo(index.row()); });
  // The job reads them as one value, kept current here.
  connect(c.dateCheck, &QCheckBox::toggled, this, &MainWindow::UpdateDateFilter);
  connect(c.dateBox, &QDateTimeEdit::dateChanged, this, &MainWindow::UpdateDateFilter);

  jobs_->SetListView(
      {[this] { controls_.listView->scrollToBottom(); }, [this] { controls_.listView->viewport()->repaint(); }});
  connect(jobs_, &JobController::stateChanged, this, &MainWindow::ShowState);
  connect(jobs_, &JobController::allReturned, this, &MainWindow::closeCompleted);
  connect(followedChecks_, &FollowedChecks::followedChanged, this, &MainWindow::followedChanged);
}

void MainWindow::ShowState() {
  static const char* const kCaptions[] = {"开始下载", "停止下载", "继续下载"};
  controls_.startButton->setText(QString::fromUtf8(kCaptions[static_cast<int>(jobs_->State())]));
  emit busyChanged();
}

void MainWindow::OnStartButtonClicked() {
  if (jobs_->Busy()) return jobs_->TogglePause();
  // Read once: the folders and every page and file of the job use this ID,
  // whatever is typed while it runs. An ID that is none starts nothing.
  const std::optional<Text> userId = TypedUserIdOrSay();
  if (!userId) return;
  jobs_->SetState(JobState::Running);
  if (suggestions_ != nullptr) suggestions_->Remember(ToQString(*userId));
  starter_->Prepare(
      *userId,
      [this, userId = *userId](JobSettings job) {
        ShowWorkingFolder(UserFolder(job.runDirectory, userId));
        jobs_->ClearList();
        CreateSaveFolders(job.runDirectory, userId);
        jobs_->Start(std::move(job), std::make_shared<DownloadRoute>(boxes_, dateFilter_));
      },
      [this](const QString& reason) {
        jobs_->SetState(JobState::Idle);
        boxes_.Open(Texts().messageTitle, ToText(reason));
      });
}

void MainWindow::OpenSettings() {
  // One at a time; a second press brings the open one forward.
  if (auto* open = findChild<SettingsDialog*>(); open != nullptr) {
    open->raise();
    open->activateWindow();
    return;
  }
  starter_->CurrentWithPassword([this, self = QPointer<MainWindow>(this)](const AppSettings& values) {
    if (!self || jobs_->Closing() || findChild<SettingsDialog*>() != nullptr) return;
    auto* dialog = new SettingsDialog(this, values, settings_.runDirectory, jobs_->Busy());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
      starter_->Write(dialog->Values(), [this](const SettingsWritten& written) {
        if (!written.ok) boxes_.Open(Local("设置"), ToText(written.reason));
        if (written.narrowed && settings_.store != nullptr) {
          NarrowingTold(*settings_.store);
          boxes_.Open(Local("设置"), ToText(NarrowedText()));
        }
        ShowSaveFolderTip();
      });
    });
    dialog->open();
    // A file another write narrowed (vidlark-cli, the list of IDs) is told here, once.
    if (settings_.store != nullptr && NarrowingUntold(*settings_.store)) {
      dialog->ShowNotice(NarrowedText());
      NarrowingTold(*settings_.store);
    }
  });
}

void MainWindow::OpenVerify() {
  if (const std::optional<Text> userId = TypedUserIdOrSay()) VerifyArchiveOf(*userId);
}

void MainWindow::VerifyArchiveOf(const Text& userId) { archiveJobs_->Verify(userId); }

void MainWindow::RepairArchiveOf(const Text& userId, const std::vector<CheckedVideo>& found) {
  archiveJobs_->Repair(userId, found);
}

void MainWindow::OpenFollowed() {
  if (settings_.store == nullptr) return;
  if (followed_ != nullptr) {
    followed_->raise();
    followed_->activateWindow();
    followed_->FocusForTheTypedId();
    return;
  }
  followed_ = new FollowedDialog(*this, *settings_.store, *automatic_);
  followed_->setAttribute(Qt::WA_DeleteOnClose);
  connect(this, &MainWindow::busyChanged, followed_, &FollowedDialog::HostBusyChanged);
  connect(this, &MainWindow::followedChanged, followed_, &FollowedDialog::FollowedChanged);
  followed_->show();
}

bool MainWindow::CheckFollowed(const std::vector<Text>& userIds, bool automatic) {
  return followedChecks_->Check(userIds, automatic);
}

std::optional<Text> MainWindow::CheckingNow() const { return followedChecks_->CheckingNow(); }

std::vector<Text> MainWindow::CheckWaiting() const { return followedChecks_->Waiting(); }

void MainWindow::ShowListTitle(const QString& title) { controls_.listBox->setTitle(title); }

void MainWindow::ShowWorkingFolder(const std::filesystem::path& userFolder) {
  lastUserFolder_ = userFolder;
  ShowSaveFolderTip();
}

void MainWindow::ShowSaveFolderTip() {
  controls_.listView->setToolTip(QString::fromUtf8("视频保存在：") + PathToQString(SaveFolderToOpen()));
}

Text MainWindow::UserIdText() const { return ToText(controls_.userIdEdit->text()); }

DateTime MainWindow::DateFilterValue() const {
  // The box shows and edits the day; the time of day is the one it was made with.
  QDate day = controls_.dateBox->date();
  QTime time = controls_.dateBoxTime;
  return CalendarToDateTime(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second());
}

void MainWindow::UpdateDateFilter() {
  dateFilter_.Set(controls_.dateCheck->isChecked() ? std::optional(DateFilterValue()) : std::nullopt);
}

QMenu* MainWindow::ListMenu(int row) {
  QMenu* menu = MakeListMenu(this, jobs_->List(), row, SaveFolderToOpen(), CannotOpenHere());
  menu->addAction(QString::fromUtf8("查看存档…"), this, &MainWindow::OpenCatalogue);
  QAction* verify = menu->addAction(QString::fromUtf8("检查存档…"), this, &MainWindow::OpenVerify);
  verify->setEnabled(!jobs_->Busy());
  return menu;
}

void MainWindow::OpenCatalogue() {
  if (const std::optional<Text> userId = TypedUserIdOrSay()) OpenCatalogueOf(*userId);
}

std::optional<Text> MainWindow::TypedUserIdOrSay() {
  std::optional<Text> userId = CheckedUserId(UserIdText());
  if (!userId) boxes_.Open(Texts().messageTitle, UserIdRuleText());
  return userId;
}

void MainWindow::OpenCatalogueOf(const Text& userId) {
  const std::filesystem::path folder = UserFolder(RunDirectoryNow(), userId);
  auto* catalogue =
      new CatalogueDialog(this, userId, folder, CannotOpenHere(), [this, userId] { VerifyArchiveOf(userId); });
  catalogue->setAttribute(Qt::WA_DeleteOnClose);
  catalogue->show();
}

SayCannotOpen MainWindow::CannotOpenHere() {
  // The file manager may answer after the window has gone.
  return [self = QPointer<MainWindow>(this)](const std::filesystem::path& path) {
    if (self) self->boxes_.Open(Texts().messageTitle, Local("无法打开：") + PathText(path));
  };
}

std::filesystem::path MainWindow::SaveFolderToOpen() const {
  if (!lastUserFolder_.empty()) return lastUserFolder_;
  return SaveFolder(RunDirectoryNow());
}

void MainWindow::ShowListMenu(const QPoint& position) {
  QModelIndex index = controls_.listView->indexAt(position);
  QMenu* menu = ListMenu(index.isValid() ? index.row() : -1);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(controls_.listView->viewport()->mapToGlobal(position));
}

void MainWindow::OpenSavedVideo(int row) {
  const std::filesystem::path file = jobs_->List().SavedFile(row);
  if (!file.empty()) OpenOnDesktop(file, CannotOpenHere());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == controls_.listView->viewport() && event->type() == QEvent::Resize) columns_->FitToList();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Nothing prepared starts any more (a keyring may still answer), and every job is cancelled.
  starter_->Stop();
  if (followed_ != nullptr) followed_->close();
  boxes_.CloseAll();
  if (jobs_->Close()) {
    event->accept();
    emit closeCompleted();
    return;
  }
  // Every worker returns promptly once cancelled; the program ends when the last has.
  event->ignore();
  hide();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window system adds its frame after the window is shown; fit it then,
  // and once more when a slow window manager has framed it late.
  QTimer::singleShot(0, this, &MainWindow::FitOuterFrame);
  QTimer::singleShot(300, this, &MainWindow::FitOuterFrame);
}

void MainWindow::FitOuterFrame() {
  QRect frame = frameGeometry();
  QRect client = geometry();
  setFixedSize(kOuterWidth - (frame.width() - client.width()), kOuterHeight - (frame.height() - client.height()));
  if (QScreen* screen = this->screen()) {
    QRect area = screen->geometry();
    move(area.left() + (area.width() - kOuterWidth) / 2, area.top() + (area.height() - kOuterHeight) / 2);
  }
}

}  // namespace vidlark::app
