#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStringListModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "app/automatic_checks.h"
#include "app/catalogue_dialog.h"
#include "app/desktop_files.h"
#include "app/desktop_notification.h"
#include "app/followed_dialog.h"
#include "app/list_delegate.h"
#include "app/list_menu.h"
#include "app/settings_dialog.h"
#include "app/window_bridge.h"
#include "job/archive_repair.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "job/user_id.h"
#include "settings/followed_check.h"
#include "settings/proxy_password.h"
#include "settings/settings_file.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

static void LoadResources() { Q_INIT_RESOURCE(vidlark); }

namespace vidlark::app {
namespace {

// The program's icon at every size it is drawn in, so that it stays sharp at
// any scale.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/vidlark/icons/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      systemProxy_(CurrentProxyChoice()) {
  LoadResources();
  setWindowTitle(QString::fromUtf8("Vidlark下载助手 "));
  setWindowIcon(ProgramIcon());
  setFixedSize(kOuterWidth, kOuterHeight);
  // The captions were laid out for a 9-point face, the desktop's usual size.
  // Faces with narrow digits come first, so that a user ID fits its box.
  QFont face = font();
  face.setFamilies({"Microsoft YaHei UI", "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  face.setPointSize(9);
  setFont(face);
  BuildControls();
  OfferRecentUserIds();
  ShowSaveFolderTip();
  // The program may end once the window was closed and the last worker has
  // returned. What it put into the feed is in the list by then, however it ended.
  connect(&jobs_, &JobThreads::finished, this, [this] {
    DrainFeed();
    if (closing_ && jobs_.Count() == 0) emit closeCompleted();
  });

  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, &MainWindow::CollectProgress);
  progressTimer_->start();
  frameTimer_ = new QTimer(this);
  frameTimer_->setSingleShot(true);
  frameTimer_->setTimerType(Qt::PreciseTimer);
  connect(frameTimer_, &QTimer::timeout, this, &MainWindow::DrainFeed);

  automatic_ = new AutomaticChecks(settings_.store, this);
  connect(automatic_, &AutomaticChecks::due, this, &MainWindow::AutomaticCheckDue);

  QScreen* screen = this->screen();
  if (screen != nullptr) {
    QRect area = screen->geometry();
    move(area.left() + (area.width() - kOuterWidth) / 2, area.top() + (area.height() - kOuterHeight) / 2);
  }
}

MainWindow::~MainWindow() { delete followed_; }

void MainWindow::BuildControls() {
  settingsBox_ = new QGroupBox(QString::fromUtf8("下载设置"), this);
  settingsBox_->setObjectName(QString::fromUtf8("分组框1"));
  settingsBox_->setGeometry(8, 16, 704, 72);

  userIdLabel_ = new QLabel(QString::fromUtf8("用户ID:"), settingsBox_);
  userIdLabel_->setObjectName(QString::fromUtf8("标签2"));
  userIdLabel_->setGeometry(8, 32, 48, 24);

  userIdEdit_ = new QLineEdit(QString::fromUtf8("36180427593"), settingsBox_);
  userIdEdit_->setObjectName(QString::fromUtf8("编辑框1"));
  userIdEdit_->setGeometry(56, 32, 88, 24);
  userIdEdit_->setMaxLength(std::numeric_limits<int>::max());
  userIdLabel_->setBuddy(userIdEdit_);  // screen readers name the box by its label
  userIdEdit_->setAccessibleName(QString::fromUtf8("用户ID"));

  // In the room the designed layout leaves between the ID box and the date check box.
  followButton_ = new QPushButton(QString::fromUtf8("关注…"), settingsBox_);
  followButton_->setObjectName(QString::fromUtf8("按钮_关注"));
  followButton_->setToolTip(QString::fromUtf8("关注的用户：立即检查、自动检查、查看存档"));
  followButton_->setGeometry(152, 32, 64, 24);
  followButton_->setAutoDefault(false);
  // The list lives in the settings file; without one there is nowhere to keep it.
  followButton_->setEnabled(settings_.store != nullptr);
  connect(followButton_, &QPushButton::clicked, this, &MainWindow::OpenFollowed);

  dateCheck_ = new QCheckBox(QString::fromUtf8("发布日期不得小于:"), settingsBox_);
  dateCheck_->setObjectName(QString::fromUtf8("选择框1"));
  dateCheck_->setGeometry(304, 29, 128, 32);

  QDateTime created = QDateTime::currentDateTime();
  dateBoxTime_ = created.time();
  dateBox_ = new QDateTimeEdit(created, settingsBox_);
  dateBox_->setObjectName(QString::fromUtf8("日期框1"));
  dateBox_->setAccessibleName(QString::fromUtf8("发布日期不得小于"));
  dateBox_->setGeometry(437, 32, 112, 24);
  dateBox_->setDisplayFormat(QString::fromUtf8("yyyy年M月d日"));
  dateBox_->setCalendarPopup(true);
  // The long date and the calendar button share 112 pixels: one point less lets the widest date fit.
  QFont dateFace = font();
  dateFace.setPointSize(8);
  dateBox_->setFont(dateFace);
  dateBox_->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
  dateBox_->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));

  // Beside the date box, in the 27 pixels the designed layout leaves before the start button.
  settingsButton_ = new QToolButton(settingsBox_);
  settingsButton_->setObjectName(QString::fromUtf8("按钮_设置"));
  settingsButton_->setText(QString::fromUtf8("…"));
  settingsButton_->setToolTip(QString::fromUtf8("设置… (Ctrl+,)"));
  settingsButton_->setAccessibleName(QString::fromUtf8("设置…"));
  settingsButton_->setGeometry(551, 32, 23, 24);
  settingsButton_->setFocusPolicy(Qt::StrongFocus);
  connect(settingsButton_, &QToolButton::clicked, this, &MainWindow::OpenSettings);
  auto* settingsKey = new QShortcut(QKeySequence(QString::fromUtf8("Ctrl+,")), this);
  connect(settingsKey, &QShortcut::activated, this, &MainWindow::OpenSettings);

  startButton_ = new QPushButton(QString::fromUtf8("开始下载"), settingsBox_);
  startButton_->setObjectName(QString::fromUtf8("按钮_开始采集"));
  startButton_->setGeometry(576, 21, 112, 40);
  connect(startButton_, &QPushButton::clicked, this, &MainWindow::OnStartButtonClicked);
  // Type the ID, press Enter: the job starts (or pauses, or resumes) as with the button.
  connect(userIdEdit_, &QLineEdit::returnPressed, startButton_, &QPushButton::click);

  listBox_ = new QGroupBox(QString::fromUtf8("视频列表"), this);
  listBox_->setObjectName(QString::fromUtf8("分组框2"));
  listBox_->setGeometry(8, 104, 704, 400);

  listView_ = new QTableView(listBox_);
  listView_->setObjectName(QString::fromUtf8("超级列表框1"));
  listView_->setAccessibleName(QString::fromUtf8("视频列表"));
  listView_->setGeometry(8, 16, 688, 376);
  listView_->setModel(&model_);
  listView_->setItemDelegate(new ListDelegate(listView_));
  listView_->setShowGrid(true);
  listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView_->setSelectionMode(QAbstractItemView::SingleSelection);
  listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView_->setSortingEnabled(false);
  listView_->setWordWrap(false);
  listView_->setTextElideMode(Qt::ElideRight);
  listView_->verticalHeader()->hide();
  // Rows of one fixed height keep a list of many thousand rows smooth.
  listView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  listView_->verticalHeader()->setDefaultSectionSize(listView_->fontMetrics().height() + 6);
  QHeaderView* header = listView_->horizontalHeader();
  header->setSectionsMovable(true);
  header->setSectionsClickable(false);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  for (int column = 0; column < kListColumnCount; ++column) {
    listView_->setColumnWidth(column, kListColumns[column].width);
  }
  // The viewport narrows when the vertical scrollbar comes: the columns follow.
  listView_->viewport()->installEventFilter(this);
  // So does the number column, when the numbers grow a digit (or the list is cleared).
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (FitNumberColumn()) FitColumnsToList();
  });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    if (FitNumberColumn()) FitColumnsToList();
  });
  QPalette colours = listView_->palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  listView_->setPalette(colours);
  listView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView_, &QWidget::customContextMenuRequested, this, &MainWindow::ShowListMenu);
  connect(listView_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenSavedVideo(index.row()); });

  // The job reads them as one value, kept current here.
  connect(dateCheck_, &QCheckBox::toggled, this, &MainWindow::UpdateDateFilter);
  connect(dateBox_, &QDateTimeEdit::dateChanged, this, &MainWindow::UpdateDateFilter);
  UpdateDateFilter();

  // Keyboard order as the eye reads the window: from the top left.
  setTabOrder(userIdEdit_, followButton_);
  setTabOrder(followButton_, dateCheck_);
  setTabOrder(dateCheck_, dateBox_);
  setTabOrder(dateBox_, settingsButton_);
  setTabOrder(settingsButton_, startButton_);
  setTabOrder(startButton_, listView_);
}

void MainWindow::OnStartButtonClicked() {
  if (state_ == JobState::Idle) {
    // Read once: the folders and every page and file of the job use this ID,
    // whatever is typed while it runs. An ID that is none starts nothing.
    const std::optional<Text> userId = TypedUserIdOrSay();
    if (!userId) return;
    SetState(JobState::Running);
    if (userIdHistory_) {
      userIdHistory_->Remember(ToQString(*userId));
      recentUserIds_->setStringList(userIdHistory_->Ids());
    }
    JobSettings job = JobFor(*userId);
    lastUserFolder_ = UserFolder(job.runDirectory, *userId);
    ShowSaveFolderTip();
    PrepareSaveFolders(job.runDirectory, *userId);
    StartWorker(std::move(job));
  } else if (state_ == JobState::Running) {
    SetState(JobState::Paused);
    jobs_.PauseNewest();
  } else {
    SetState(JobState::Running);
    jobs_.ResumeNewest();
  }
}

JobSettings MainWindow::JobFor(const Text& userId) {
  // The settings as they stand now hold for the whole job.
  const AppSettings chosen = CurrentSettingsWithPassword();
  JobSettings job;
  job.serviceUrl = settings_.serviceUrl;
  job.userId = userId;
  ApplyToJob(chosen, settings_.runDirectory, job);
  if (settings_.store != nullptr) {
    SetProxyChoice(chosen.proxy.kind == ProxyChoice::Kind::System ? systemProxy_ : chosen.proxy);
  }
  return job;
}

std::filesystem::path MainWindow::RunDirectoryNow() const {
  return CurrentSettings().RunDirectory(settings_.runDirectory);
}

void MainWindow::ClearList() {
  model_.Clear();
  goneVideos_.clear();
  mailbox_->Clear();
}

void MainWindow::PrepareSaveFolders(const std::filesystem::path& runDirectory, const Text& userId) {
  ClearList();
  CreateSaveFolders(runDirectory, userId);
}

void MainWindow::ShowSaveFolderTip() {
  listView_->setToolTip(QString::fromUtf8("视频保存在：") + PathToQString(SaveFolderToOpen()));
}

namespace {

QString NarrowedText() {
  return QString::fromUtf8("设置文件原先其他用户也能读取，而其中保存着代理密码：现在只有您能读取它。");
}

}  // namespace

AppSettings MainWindow::CurrentSettings() const {
  return settings_.store != nullptr ? ReadAppSettings(*settings_.store) : appSettings_;
}

AppSettings MainWindow::CurrentSettingsWithPassword() {
  AppSettings settings = CurrentSettings();
  if (settings_.store == nullptr || !ProxyPasswordInKeyring(*settings_.store)) return settings;
  if (ProxyUrlWithoutPassword(keyringProxyUrl_) == settings.proxy.url) {
    settings.proxy.url = keyringProxyUrl_;
  } else if (FillProxyPassword(*settings_.store, settings)) {
    keyringProxyUrl_ = settings.proxy.url;
  }
  return settings;
}

void MainWindow::OpenSettings() {
  // One at a time; a second press brings the open one forward.
  if (auto* open = findChild<SettingsDialog*>(); open != nullptr) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog =
      new SettingsDialog(this, CurrentSettingsWithPassword(), settings_.runDirectory, state_ != JobState::Idle);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    appSettings_ = dialog->Values();
    if (settings_.store == nullptr) return ShowSaveFolderTip();
    if (WriteAppSettings(*settings_.store, appSettings_).narrowed) {
      NarrowingTold(*settings_.store);
      auto* box =
          new QMessageBox(QMessageBox::Information, QString::fromUtf8("设置"), NarrowedText(), QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
    if (ProxyPasswordInKeyring(*settings_.store)) keyringProxyUrl_ = appSettings_.proxy.url;
    ShowSaveFolderTip();
  });
  dialog->open();
  // A file another write narrowed (vidlark-cli, the list of IDs) is told here, once.
  if (settings_.store != nullptr && NarrowingUntold(*settings_.store)) {
    dialog->ShowNotice(NarrowedText());
    NarrowingTold(*settings_.store);
  }
}

void MainWindow::StartWorker(JobSettings job, std::function<void(JobOutcome)> ended, JobThreads::Work work) {
  const std::uint64_t number = ++jobsStarted_;
  jobs_.Start(
      std::move(job),
      [this, number](const RunControl&) { return std::make_unique<WindowBridge>(*this, feed_, mailbox_, number); },
      std::move(ended), work);
  // A pause pressed while the check moved on to its next profile holds that one too.
  if (state_ == JobState::Paused) jobs_.PauseNewest();
}

void MainWindow::OpenVerify() {
  if (const std::optional<Text> userId = TypedUserIdOrSay()) VerifyArchiveOf(*userId);
}

void MainWindow::VerifyArchiveOf(const Text& userId) {
  if (closing_) return;
  if (state_ != JobState::Idle) {
    OpenMessage(Texts().messageTitle, Local("正在下载：请等它结束后再检查存档"), std::nullopt, [] {});
    return;
  }
  JobSettings job;
  job.userId = userId;
  job.runDirectory = RunDirectoryNow();
  ClearList();
  verifyFound_.clear();
  lastUserFolder_ = UserFolder(job.runDirectory, userId);
  ShowSaveFolderTip();
  listBox_->setTitle(QString::fromUtf8("视频列表 — 检查存档：用户ID %1").arg(ToQString(userId)));
  SetState(JobState::Running);
  StartWorker(
      std::move(job), [this](JobOutcome) { listBox_->setTitle(QString::fromUtf8("视频列表")); }, &VerifyWorker);
  verifyJob_ = jobsStarted_;
  verifyUser_ = userId;
}

void MainWindow::RepairArchiveOf(const Text& userId, const std::vector<CheckedVideo>& found) {
  if (state_ != JobState::Idle || closing_) return;
  JobSettings job = JobFor(userId);
  job.stopAtSaved = 0;  // the whole profile: the videos to fetch may be its oldest
  const std::filesystem::path folder = UserFolder(job.runDirectory, userId);
  repair_ = RepairRun{userId, folder, found, SetDamagedAside(folder, found), Text(), std::nullopt};
  lastUserFolder_ = folder;
  ShowSaveFolderTip();
  listBox_->setTitle(QString::fromUtf8("视频列表 — 修复存档：用户ID %1").arg(ToQString(userId)));
  SetState(JobState::Running);
  PrepareSaveFolders(job.runDirectory, userId);
  StartWorker(std::move(job), [this](JobOutcome outcome) { RepairJobEnded(outcome); });
  repairJob_ = jobsStarted_;
}

void MainWindow::RepairJobEnded(JobOutcome outcome) {
  if (!repair_) return;
  RepairRun run = std::move(*repair_);
  repair_.reset();
  listBox_->setTitle(QString::fromUtf8("视频列表"));
  const std::vector<RepairOutcome> outcomes = SettleRepair(run.folder, run.found, run.aside, outcome, run.text);
  if (outcome == JobOutcome::Cancelled || closing_) return;
  int repaired = 0;
  QStringList lines;
  for (const RepairOutcome& settled : outcomes) {
    if (settled.repaired) {
      ++repaired;
    } else {
      lines.append(ToQString(RepairOutcomeText(settled)));
    }
  }
  const int notRepaired = static_cast<int>(outcomes.size()) - repaired;
  if (run.summary) lines.append(ToQString(EndDetailsText(*run.summary)));
  QMessageBox* box =
      MakeMessage(Texts().messageTitle, Local("修复完成：已修复 ") + std::to_string(repaired) +
                                            Local(" 个，无法修复 ") + std::to_string(notRepaired) + Local(" 个"));
  if (notRepaired > 0) box->setIcon(QMessageBox::Warning);
  box->setInformativeText(lines.join('\n'));
  ShowMessage(box, [] {});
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
  followed_->show();
}

bool MainWindow::CheckFollowed(const std::vector<Text>& userIds, bool automatic) {
  if (state_ != JobState::Idle || settings_.store == nullptr || closing_) return false;
  // The list as the file has it now: labels, and only those still followed.
  settings_.store->sync();
  std::vector<FollowedProfile> profiles;
  for (FollowedProfile& profile : ReadFollowed(*settings_.store)) {
    if (std::find(userIds.begin(), userIds.end(), profile.userId) != userIds.end()) {
      profiles.push_back(std::move(profile));
    }
  }
  if (profiles.empty()) return false;
  check_ = std::make_unique<CheckSequence>(std::move(profiles), automatic);
  SetState(JobState::Running);
  CheckNextProfile();
  return true;
}

std::optional<Text> MainWindow::CheckingNow() const {
  if (!check_ || !check_->Current()) return std::nullopt;
  return check_->Current()->userId;
}

std::vector<Text> MainWindow::CheckWaiting() const { return check_ ? check_->Waiting() : std::vector<Text>(); }

void MainWindow::CheckNextProfile() {
  std::optional<FollowedProfile> next = check_->Next();
  if (!next) {
    FinishCheck();
    return;
  }
  JobSettings job = JobFor(next->userId);
  // A quick check, or a whole pass (which notices deleted videos) when one is due.
  const std::filesystem::path userFolder = UserFolder(job.runDirectory, next->userId);
  job.stopAtSaved = CheckStopAtSaved(userFolder, false, QDateTime::currentSecsSinceEpoch());
  lastUserFolder_ = userFolder;
  ShowSaveFolderTip();
  listBox_->setTitle(
      QString::fromUtf8("视频列表 — 检查关注 %1：用户ID %2").arg(check_->Position(), ToQString(next->userId)));
  PrepareSaveFolders(job.runDirectory, next->userId);
  StartWorker(std::move(job), [this](JobOutcome outcome) { CheckJobEnded(outcome); });
  checkJob_ = jobsStarted_;
  emit followedChanged(QString());
}

void MainWindow::CheckJobEnded(JobOutcome outcome) {
  if (!check_) return;
  // A window that closes cancels the check; what was not checked is not recorded.
  if (outcome == JobOutcome::Cancelled || closing_) {
    check_.reset();
    listBox_->setTitle(QString::fromUtf8("视频列表"));
    return;
  }
  const CheckEnd end = check_->Ended(outcome);
  // A file that cannot be read is not written over: the check is then not recorded, and the message says so.
  const Text checked = check_->Current()->userId;
  if (SettingsWritten recorded =
          RecordCheck(*settings_.store, checked, CheckOf(end, QDateTime::currentSecsSinceEpoch()));
      !recorded.ok) {
    check_->NotRecorded(recorded.reason);
  }
  emit followedChanged(ToQString(checked));
  CheckNextProfile();
}

void MainWindow::FinishCheck() {
  std::unique_ptr<CheckSequence> check = std::move(check_);
  listBox_->setTitle(QString::fromUtf8("视频列表"));
  SetState(JobState::Idle);
  emit followedChanged(QString());
  if (check->Automatic()) {
    automatic_->Checked(QDateTime::currentSecsSinceEpoch());
    // One notice for the whole check, and none when nothing changed.
    if (Text notice = CheckNotice(check->Ends()); !notice.empty()) {
      NotifyDesktop(ToQString(Texts().messageTitle), ToQString(notice), windowIcon());
    }
    return;
  }
  QMessageBox* box =
      MakeMessage(Texts().messageTitle, Local("检查完成：") + std::to_string(check->Ends().size()) + Local(" 位用户"));
  if (check->SomethingFailed()) box->setIcon(QMessageBox::Warning);
  box->setInformativeText(check->Lines());
  if (!check->GoneLines().isEmpty()) {
    box->setDetailedText(QString::fromUtf8("已从主页消失（文件仍在）：\n") + check->GoneLines().join('\n'));
  }
  ShowMessage(box, [] {});
}

void MainWindow::AutomaticCheckDue() {
  if (settings_.store == nullptr) return;
  const std::vector<Text> userIds = FollowedIds(*settings_.store);
  if (userIds.empty()) {
    automatic_->Checked(QDateTime::currentSecsSinceEpoch());  // nothing to check: the next in six hours
  } else if (!CheckFollowed(userIds, true)) {
    automatic_->Postpone();  // the user's own job first
  }
}

void MainWindow::FeedArrived() {
  if (frameTimer_->isActive()) return;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(nextFrame_ - std::chrono::steady_clock::now());
  frameTimer_->start(std::max(left, std::chrono::milliseconds(0)));
}

void MainWindow::DrainFeed() {
  const auto started = std::chrono::steady_clock::now();
  std::vector<ListEvent> events = feed_->TakeAll();
  bool rowsAdded = false;
  std::vector<VideoRecord> rows;
  auto addRows = [&] {
    if (rows.empty()) return;
    model_.AddVideoRows(rows);
    rows.clear();
    rowsAdded = true;
  };
  for (ListEvent& event : events) {
    if (event.kind == ListEvent::Kind::Row) {
      // What a check of the archive found not whole, for its 修复.
      if (event.job == verifyJob_ &&
          (event.video.status == VideoStatus::Missing || event.video.status == VideoStatus::Damaged)) {
        CheckedVideo found;
        found.video.id = event.video.id;
        found.video.file = FileNameUtf8(event.video.path);
        found.state =
            event.video.status == VideoStatus::Missing ? CheckedVideo::State::Missing : CheckedVideo::State::Damaged;
        verifyFound_.push_back(std::move(found));
      }
      rows.push_back(std::move(event.video));
      continue;
    }
    addRows();
    switch (event.kind) {
      case ListEvent::Kind::Row: break;
      case ListEvent::Kind::Status: {
        const VideoRecord& video = event.video;
        model_.SetStatus(video.row, video.status, video.path, video.failure);
        if (IsFinal(video.status)) mailbox_->Forget(video.row);
        break;
      }
      case ListEvent::Kind::Gone: {
        const QString line = ToQString(event.video.description + "  " + event.video.publishTimeText) + "  " +
                             PathToQString(event.video.path);
        if (check_ && event.job == checkJob_) {
          check_->NoteGone(line);
        } else {
          goneVideos_.append(line);
        }
        break;
      }
      case ListEvent::Kind::JobEnded:
        // Only the newest job's end frees the button; a check frees it once its last profile is done.
        if (event.job == jobsStarted_ && !check_) SetState(JobState::Idle);
        break;
      case ListEvent::Kind::Message: {
        // A closing window shows nothing more; its worker is cancelled and does not wait.
        if (closing_) break;
        // A check says how each profile went in one message at its end.
        if (check_ && event.job == checkJob_) {
          check_->NoteMessage(event.text, event.summary);
          event.closed->Close();
          break;
        }
        // A repair says what it repaired, once its job has ended.
        if (repair_ && event.job == repairJob_) {
          repair_->text = event.text;
          repair_->summary = event.summary;
          event.closed->Close();
          break;
        }
        if (event.job == verifyJob_) {
          FollowNewestRow();
          listView_->viewport()->repaint();
          rowsAdded = false;
          QMessageBox* box = MakeMessage(event.title, event.text);
          box->setInformativeText(QString::fromUtf8("文件夹：") + PathToQString(lastUserFolder_));
          if (!verifyFound_.empty()) {
            box->setIcon(QMessageBox::Warning);
            QPushButton* repair = box->addButton(QString::fromUtf8("修复"), QMessageBox::AcceptRole);
            repair->setToolTip(QString::fromUtf8("重新下载缺失和损坏的视频；损坏的文件先改名为 .damaged"));
            connect(repair, &QPushButton::clicked, this, [this, userId = verifyUser_, found = verifyFound_] {
              // Once the check's worker has let the folder go.
              QTimer::singleShot(0, this, [this, userId, found] { RepairArchiveOf(userId, found); });
            });
          }
          ShowMessage(box, [closed = event.closed] { closed->Close(); });
          break;
        }
        // Every row before it is final on screen when the message comes.
        FollowNewestRow();
        listView_->viewport()->repaint();
        rowsAdded = false;
        // What left the profile, one by one, below the counts.
        const QString gone = goneVideos_.isEmpty()
                                 ? QString()
                                 : QString::fromUtf8("已从主页消失（文件仍在）：\n") + goneVideos_.join('\n');
        goneVideos_.clear();
        OpenMessage(
            event.title, event.text, event.summary, [closed = event.closed] { closed->Close(); }, gone);
        break;
      }
    }
  }
  addRows();
  if (events.empty()) return;
  if (rowsAdded) FollowNewestRow();
  // Painted now, so that the frame's cost is known: the next one comes at
  // most once a frame (about 60 a second), and never before the window's
  // thread has spent nine times as long on other things, so that a job that
  // lists faster than the list can be painted keeps its pace; but at least
  // four times a second, however slow the machine.
  listView_->viewport()->repaint();
  constexpr auto kFrame = std::chrono::milliseconds(16);
  constexpr auto kLongestGap = std::chrono::milliseconds(250);
  const auto ended = std::chrono::steady_clock::now();
  const auto cost = ended - started;
  nextFrame_ = ended + std::clamp<std::chrono::steady_clock::duration>(9 * cost, kFrame - cost, kLongestGap);
}

std::size_t MainWindow::RowsListed() const {
  return static_cast<std::size_t>(model_.rowCount()) + feed_->RowsWaiting();
}

Text MainWindow::UserIdText() const { return ToText(userIdEdit_->text()); }

DateTime MainWindow::DateFilterValue() const {
  // The box shows and edits the day; the time of day is the one it was made with.
  QDate day = dateBox_->date();
  QTime time = dateBoxTime_;
  return CalendarToDateTime(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second());
}

void MainWindow::UpdateDateFilter() {
  dateFilter_.Set(dateCheck_->isChecked() ? std::optional(DateFilterValue()) : std::nullopt);
}

void MainWindow::JobEnded() { SetState(JobState::Idle); }

QString MainWindow::CaptionOf(JobState state) {
  switch (state) {
    case JobState::Running: return QString::fromUtf8("停止下载");
    case JobState::Paused: return QString::fromUtf8("继续下载");
    case JobState::Idle: break;
  }
  return QString::fromUtf8("开始下载");
}

void MainWindow::SetState(JobState state) {
  const bool wasBusy = Busy();
  state_ = state;
  startButton_->setText(CaptionOf(state));
  if (Busy() != wasBusy) emit busyChanged();
}

void MainWindow::FollowNewestRow() { listView_->scrollToBottom(); }

void MainWindow::OpenMessage(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                             std::function<void()> closed, const QString& details) {
  QMessageBox* box = MakeMessage(title, text);
  // The text stays the job's own; what it did goes below it, failures first.
  if (summary) {
    if (summary->failed > 0) box->setIcon(QMessageBox::Warning);
    box->setInformativeText(ToQString(EndDetailsText(*summary)));
  }
  if (!details.isEmpty()) box->setDetailedText(details);
  ShowMessage(box, std::move(closed));
}

QMessageBox* MainWindow::MakeMessage(const Text& title, const Text& text) {
  // No owner and not modal: the main window and other boxes stay usable.
  auto* box = new QMessageBox(QMessageBox::NoIcon, ToQString(title), ToQString(text), QMessageBox::Ok, nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowIcon(windowIcon());
  // Wide enough for the window system to show its title beside the buttons,
  // and for the job's counts below the message.
  box->setStyleSheet("QLabel { min-width: 300px; }");
  return box;
}

void MainWindow::ShowMessage(QMessageBox* box, std::function<void()> closed) {
  // A job that ends while the user looks at another window is told on the desktop too.
  if (!isActiveWindow()) {
    QString body = box->text();
    if (!box->informativeText().isEmpty()) body += "\n" + box->informativeText();
    NotifyDesktop(box->windowTitle(), body, windowIcon());
  }
  messages_.push_back(box);
  connect(box, &QObject::destroyed, this, [this, box, closed = std::move(closed)] {
    messages_.remove(box);
    closed();
  });
  box->show();
}

QMenu* MainWindow::ListMenu(int row) {
  QMenu* menu = MakeListMenu(this, model_, row, SaveFolderToOpen(), CannotOpenHere());
  menu->addAction(QString::fromUtf8("查看存档…"), this, &MainWindow::OpenCatalogue);
  QAction* verify = menu->addAction(QString::fromUtf8("检查存档…"), this, &MainWindow::OpenVerify);
  verify->setEnabled(state_ == JobState::Idle);
  return menu;
}

void MainWindow::OpenCatalogue() {
  if (const std::optional<Text> userId = TypedUserIdOrSay()) OpenCatalogueOf(*userId);
}

std::optional<Text> MainWindow::TypedUserIdOrSay() {
  std::optional<Text> userId = CheckedUserId(UserIdText());
  if (!userId) OpenMessage(Texts().messageTitle, UserIdRuleText(), std::nullopt, [] {});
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
    if (self) self->OpenMessage(Texts().messageTitle, Local("无法打开：") + PathText(path), std::nullopt, [] {});
  };
}

std::filesystem::path MainWindow::SaveFolderToOpen() const {
  if (!lastUserFolder_.empty()) return lastUserFolder_;
  return SaveFolder(CurrentSettings().RunDirectory(settings_.runDirectory));
}

void MainWindow::ShowListMenu(const QPoint& position) {
  QModelIndex index = listView_->indexAt(position);
  QMenu* menu = ListMenu(index.isValid() ? index.row() : -1);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(listView_->viewport()->mapToGlobal(position));
}

void MainWindow::OpenSavedVideo(int row) {
  const std::filesystem::path file = model_.SavedFile(row);
  if (!file.empty()) OpenOnDesktop(file, CannotOpenHere());
}

void MainWindow::OfferRecentUserIds() {
  if (settings_.store == nullptr) return;
  userIdHistory_.emplace(*settings_.store);
  recentUserIds_ = new QStringListModel(userIdHistory_->Ids(), this);
  auto* completer = new QCompleter(recentUserIds_, userIdEdit_);
  // Most recent first, as remembered; those that begin with what is typed.
  completer->setModelSorting(QCompleter::UnsortedModel);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  userIdEdit_->setCompleter(completer);
  userIdEdit_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listView_->viewport() && event->type() == QEvent::Resize) FitColumnsToList();
  // Down in the ID box offers every remembered ID, whatever is typed.
  if (watched == userIdEdit_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && static_cast<QKeyEvent*>(event)->modifiers() == 0) {
    QCompleter* completer = userIdEdit_->completer();
    if (completer != nullptr && !completer->popup()->isVisible() && recentUserIds_->rowCount() > 0) {
      completer->setCompletionPrefix(QString());
      completer->complete();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool MainWindow::FitNumberColumn() {
  // The widest number the list shows, in the widest digit of the face, with
  // what the style leaves beside a cell's text (its margin, and as much again
  // that the delegate keeps free) and the grid line; never narrower than drawn.
  const int digits = static_cast<int>(std::to_string(std::max(model_.rowCount(), 1)).size());
  const QFontMetrics metrics = listView_->fontMetrics();
  int digitWidth = 0;
  for (char digit = '0'; digit <= '9'; ++digit) digitWidth = std::max(digitWidth, metrics.horizontalAdvance(digit));
  QStyle* style = listView_->style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, listView_) + 1;
  const int width =
      std::max(kListColumns[static_cast<int>(ListColumn::Number)].width, digits * digitWidth + 4 * margin + 1);
  if (width == numberColumnWidth_) return false;
  numberColumnWidth_ = width;
  return true;
}

void MainWindow::FitColumnsToList() {
  if (numberColumnWidth_ == 0) FitNumberColumn();
  const int width = listView_->viewport()->width();
  int fixed = 0;
  int flexible = 0;
  for (const ColumnLook& look : kListColumns) (look.flexible ? flexible : fixed) += look.width;
  // The number column takes what its numbers need from the flexible ones.
  const int number = static_cast<int>(ListColumn::Number);
  fixed += numberColumnWidth_ - kListColumns[number].width;
  listView_->setColumnWidth(number, numberColumnWidth_);
  // What the fixed columns leave is shared by the flexible ones as their
  // widths were drawn; the last of them takes the rounding.
  int room = std::max(width - fixed, 0);
  int given = 0;
  int lastFlexible = 0;
  for (int column = 0; column < kListColumnCount; ++column) {
    if (!kListColumns[column].flexible) continue;
    int share = room * kListColumns[column].width / flexible;
    listView_->setColumnWidth(column, share);
    given += share;
    lastFlexible = column;
  }
  listView_->setColumnWidth(lastFlexible, listView_->columnWidth(lastFlexible) + room - given);
}

void MainWindow::CollectProgress() {
  const std::int32_t shown = model_.rowCount();
  for (const auto& [row, progress] : mailbox_->Take(shown)) model_.SetProgress(row, progress);
  for (const auto& [row, until] : mailbox_->TakeWaits(shown)) model_.SetRetryWait(row, until);
  model_.AdvanceBusyPhase();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  if (followed_ != nullptr) followed_->close();
  for (QMessageBox* box : std::list<QMessageBox*>(messages_)) box->close();
  if (jobs_.Count() == 0) {
    event->accept();
    emit closeCompleted();
    return;
  }
  // Every worker returns promptly once cancelled; the program ends when the last has.
  jobs_.CancelAll();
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
  int frameWidth = frame.width() - client.width();
  int frameHeight = frame.height() - client.height();
  setFixedSize(kOuterWidth - frameWidth, kOuterHeight - frameHeight);
  if (QScreen* screen = this->screen()) {
    QRect area = screen->geometry();
    move(area.left() + (area.width() - kOuterWidth) / 2, area.top() + (area.height() - kOuterHeight) / 2);
  }
}

}  // namespace vidlark::app
