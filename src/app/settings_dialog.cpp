/*
 * Edits a copy of the application settings: save folder, parallel downloads, rate limit, page gap,
 * proxy and .nfo writing. The folder is stored in values_ as soon as it is chosen, while Values()
 * reads the other fields from the widgets. accept() refuses to close while the proxy URL fails its
 * check; otherwise it stores Values() back into values_ before emitting accepted.
 */
#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "settings/save_location.h"
#include "util/qt_text.h"

namespace vidlark::app {
namespace {

QString Chinese(const char* utf8) { return QString::fromUtf8(utf8); }

// The URL with its password, if it has one, as asterisks.
QString Masked(const std::string& url) {
  // Only a URL with a password is rebuilt through QUrl; any other URL is returned as stored.
  QUrl parsed(QString::fromStdString(url));
  if (parsed.password().isEmpty()) return QString::fromStdString(url);
  parsed.setPassword("******");
  return parsed.toString();
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, const AppSettings& values, const std::filesystem::path& defaultFolder,
                               bool readOnly)
    : QDialog(parent), values_(values), defaultFolder_(defaultFolder) {
  setObjectName("settings");
  setWindowTitle(Chinese("设置"));
  auto* form = new QFormLayout;

  folder_ = new QLineEdit(this);
  folder_->setReadOnly(true);
  folder_->setObjectName("saveFolder");
  folder_->setAccessibleName(Chinese("保存位置"));
  folder_->setMinimumWidth(320);
  choose_ = new QPushButton(Chinese("选择…"), this);
  choose_->setObjectName("chooseFolder");
  reset_ = new QPushButton(Chinese("恢复默认"), this);
  reset_->setObjectName("defaultFolder");
  connect(choose_, &QPushButton::clicked, this, &SettingsDialog::ChooseFolder);
  // An empty saveFolder counts as no choice, so ShowFolder also disables this button again.
  connect(reset_, &QPushButton::clicked, this, [this] {
    values_.saveFolder.clear();
    ShowFolder();
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(choose_);
  folderRow->addWidget(reset_);
  auto* folderLabel = new QLabel(Chinese("保存位置："), this);
  folderLabel->setBuddy(folder_);
  form->addRow(folderLabel, folderRow);
  auto* folderHint = new QLabel(Chinese("视频存入其中的 视频保存/用户ID/ 文件夹"), this);
  folderHint->setEnabled(false);  // drawn as a hint
  form->addRow(QString(), folderHint);

  parallel_ = new QSpinBox(this);
  parallel_->setObjectName("parallel");
  parallel_->setRange(1, AppSettings::kMaxParallel);
  form->addRow(Chinese("同时下载："), parallel_);

  rate_ = new QSpinBox(this);
  rate_->setObjectName("rateLimit");
  rate_->setRange(0, AppSettings::kMaxRateKiB);
  rate_->setSingleStep(128);
  // At 0 the box shows 不限 in place of the number and suffix.
  rate_->setSpecialValueText(Chinese("不限"));
  rate_->setSuffix(" KiB/s");
  form->addRow(Chinese("限速："), rate_);

  gap_ = new QDoubleSpinBox(this);
  gap_->setObjectName("pageGap");
  gap_->setRange(0, AppSettings::kMaxPageGapSeconds);
  gap_->setDecimals(1);
  gap_->setSingleStep(0.5);
  // A gap of 0 shows as 无; one decimal with half-second steps, so 1.5 is two presses up from 0.5.
  gap_->setSpecialValueText(Chinese("无"));
  gap_->setSuffix(Chinese(" 秒"));
  form->addRow(Chinese("页面请求间隔："), gap_);

  proxyKind_ = new QComboBox(this);
  proxyKind_->setObjectName("proxyKind");
  // The items' order stands for ProxyChoice::Kind, because the index is cast to and from the enum
  // when filling and reading.
  proxyKind_->addItems({Chinese("使用系统代理"), Chinese("不使用代理"), Chinese("使用以下代理：")});
  proxyUrl_ = new QLineEdit(this);
  proxyUrl_->setObjectName("proxyUrl");
  proxyUrl_->setPlaceholderText("http://host:port, socks5h://host:port");
  proxyUrl_->setAccessibleName(Chinese("代理地址"));
  proxyUrl_->setToolTip(Chinese("密码保存在系统的密钥环中；没有密钥环时保存在只有您能读取的设置文件中"));
  connect(proxyKind_, &QComboBox::currentIndexChanged, this, &SettingsDialog::ShowProxyKind);
  form->addRow(Chinese("代理："), proxyKind_);
  form->addRow(QString(), proxyUrl_);

  writeNfo_ = new QCheckBox(Chinese("写入 .nfo 文件"), this);
  writeNfo_->setObjectName("writeNfo");
  writeNfo_->setToolTip(Chinese("在每个视频旁写入 Kodi、Jellyfin、Emby 等媒体库读取的标题、简介和日期"));
  form->addRow(QString(), writeNfo_);

  problem_ = new QLabel(this);
  problem_->setObjectName("problem");
  problem_->setStyleSheet("color: #b00020;");
  problem_->setWordWrap(true);
  problem_->hide();
  notice_ = new QLabel(this);
  notice_->setObjectName("notice");
  notice_->setWordWrap(true);
  notice_->hide();

  // Close has the reject role, so in read-only mode accepted never fires and nothing is written.
  buttons_ =
      new QDialogButtonBox(readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  if (readOnly) {
    auto* running = new QLabel(Chinese("正在下载：设置在这次下载结束后才能更改。"), this);
    running->setWordWrap(true);
    layout->addWidget(running);
  }
  layout->addWidget(notice_);
  layout->addWidget(problem_);
  layout->addWidget(buttons_);

  parallel_->setValue(values_.parallelDownloads);
  rate_->setValue(values_.rateLimitKiB);
  gap_->setValue(values_.pageGapSeconds);
  proxyKind_->setCurrentIndex(static_cast<int>(values_.proxy.kind));
  // shownProxyUrl_ keeps the masked text so ReadProxy can tell whether the user edited it.
  if (values_.proxy.kind == ProxyChoice::Kind::Url) shownProxyUrl_ = Masked(values_.proxy.url);
  proxyUrl_->setText(shownProxyUrl_);
  writeNfo_->setChecked(values_.writeNfo);
  ShowFolder();
  ShowProxyKind();
  if (readOnly) {
    for (QWidget* input :
         std::initializer_list<QWidget*>{choose_, reset_, parallel_, rate_, gap_, proxyKind_, proxyUrl_, writeNfo_}) {
      input->setEnabled(false);
    }
  }
}

void SettingsDialog::ShowFolder() {
  folder_->setText(PathToQString(values_.RunDirectory(defaultFolder_)));
  folder_->setToolTip(folder_->text());
  folder_->setCursorPosition(0);
  // Reset is offered only for a chosen folder, and only while choosing is enabled.
  reset_->setEnabled(!values_.saveFolder.empty() && choose_->isEnabled());
}

void SettingsDialog::ChooseFolder() {
  // open() shows the chooser window-modal without blocking; the answer arrives through
  // fileSelected.
  auto* chooser = new QFileDialog(this, Chinese("选择保存位置"), folder_->text());
  chooser->setObjectName("folderChooser");
  chooser->setFileMode(QFileDialog::Directory);
  chooser->setOption(QFileDialog::ShowDirsOnly);
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
    if (folder.isEmpty()) return;
    // Said now rather than by the next job: it would end at once.
    if (!CanWriteIn(folder)) {
      problem_->setText(Chinese("无法写入文件夹：") + QDir::toNativeSeparators(folder));
      problem_->show();
      return;
    }
    problem_->hide();
    // Stored at once in values_, which Values() copies, so the chosen folder reaches accept().
    values_.saveFolder = QStringToPath(QDir::toNativeSeparators(folder));
    ShowFolder();
  });
  chooser->open();
}

void SettingsDialog::ShowNotice(const QString& text) {
  notice_->setText(text);
  notice_->show();
}

void SettingsDialog::ShowProxyKind() {
  // A disabled kind box keeps the URL box disabled, whatever kind is selected.
  proxyUrl_->setEnabled(proxyKind_->currentIndex() == static_cast<int>(ProxyChoice::Kind::Url) &&
                        proxyKind_->isEnabled());
}

bool SettingsDialog::ReadProxy(ProxyChoice& proxy) const {
  // Cleared first so that every kind other than Url comes back with an empty url.
  proxy.kind = static_cast<ProxyChoice::Kind>(proxyKind_->currentIndex());
  proxy.url.clear();
  if (proxy.kind != ProxyChoice::Kind::Url) return true;
  const QString typed = proxyUrl_->text().trimmed();
  if (values_.proxy.kind == ProxyChoice::Kind::Url && !typed.isEmpty() && typed == shownProxyUrl_) {
    proxy.url = values_.proxy.url;  // left as it was shown: the stored one, password and all
    return true;
  }
  // Newly typed text must pass CheckedProxyUrl, and the checked result is what gets stored.
  std::optional<std::string> url = CheckedProxyUrl(typed.toStdString());
  if (!url) return false;
  proxy.url = *url;
  return true;
}

AppSettings SettingsDialog::Values() const {
  // Starts from values_, so saveFolder and any field without a widget keep their values.
  AppSettings values = values_;
  values.parallelDownloads = parallel_->value();
  values.rateLimitKiB = rate_->value();
  values.pageGapSeconds = gap_->value();
  ProxyChoice proxy;
  // An invalid proxy leaves the previous one in place here; refusing it is accept()'s job.
  if (ReadProxy(proxy)) values.proxy = proxy;
  values.writeNfo = writeNfo_->isChecked();
  return values;
}

void SettingsDialog::accept() {
  ProxyChoice proxy;
  // On failure the dialog stays open, with the error shown and focus in the URL box.
  if (!ReadProxy(proxy)) {
    // Not echoed: it may carry a password.
    problem_->setText(Chinese("代理地址无效：应如 http://主机:端口 或 socks5h://主机:端口"));
    problem_->show();
    proxyUrl_->setFocus();
    return;
  }
  // values_ is set before accepted is emitted, so handlers calling Values() get the same settings.
  values_ = Values();
  QDialog::accept();
}

}  // namespace vidlark::app
