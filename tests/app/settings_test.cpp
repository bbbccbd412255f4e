// The window's settings: kept with QSettings (in the user's configuration
// folder, or beside a portable copy), read back whatever the file holds, and
// changed in "设置…", whose folder is where the next job saves.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "app/settings_dialog.h"
#include "settings/app_settings.h"
#include "settings/window_job.h"
#include "support/folder_names.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

TEST(AppSettingsTest, ValuesRoundTripAndWhatCannotBeReadIsItsDefault) {
  TempFolder folder;
  const QString file = Path(folder.path() / "vidlark.ini");
  AppSettings chosen;
  chosen.saveFolder = folder.path() / "videos";
  chosen.parallelDownloads = 7;
  chosen.rateLimitKiB = 512;
  chosen.pageGapSeconds = 1.5;
  chosen.proxy = {ProxyChoice::Kind::Url, "socks5h://me:secret@127.0.0.1:1080"};
  chosen.writeNfo = true;
  {
    QSettings store(file, QSettings::IniFormat);
    WriteAppSettings(store, chosen);
  }
  QSettings reread(file, QSettings::IniFormat);
  EXPECT_EQ(ReadAppSettings(reread), chosen);

  // Edited by hand, or damaged: each value that cannot be read is its default alone.
  const std::pair<const char*, const char*> broken[] = {
      {"downloads/saveFolder", "relative/folder"},
      {"downloads/parallel", "17"},
      {"downloads/parallel", "three"},
      {"downloads/rateLimitKiB", "-5"},
      {"downloads/pageGapSeconds", "nan"},
      {"downloads/pageGapSeconds", "7200"},
      {"proxy/kind", "sometimes"},
      {"sidecars/writeNfo", "yes please"},
  };
  const AppSettings defaults;
  for (const auto& [key, value] : broken) {
    std::ofstream(folder.path() / "broken.ini")
        << "[" << std::string(key).substr(0, std::string(key).find('/')) << "]\n"
        << std::string(key).substr(std::string(key).find('/') + 1) << "=" << value << "\n";
    QSettings store(Path(folder.path() / "broken.ini"), QSettings::IniFormat);
    EXPECT_EQ(ReadAppSettings(store), defaults) << key << "=" << value;
  }
  // A proxy URL that is none is kept as written, and no job runs with it:
  // its requests would otherwise go straight to the service, without a word.
  for (const char* url : {"ftp://nowhere", "http://127.0.0.1:3128/path", "http://127.0.0.1:0", ""}) {
    std::ofstream(folder.path() / "proxy.ini") << "[proxy]\nkind=url\nurl=" << url << "\n";
    QSettings proxy(Path(folder.path() / "proxy.ini"), QSettings::IniFormat);
    const AppSettings read = ReadAppSettings(proxy);
    EXPECT_EQ(read.proxy.kind, ProxyChoice::Kind::Url) << url;
    const WindowJob job = JobFromWindowSettings(read, folder.path(), ProxyChoice{});
    EXPECT_FALSE(job.error.isEmpty()) << url;
  }
}

TEST(AppSettingsTest, APortableCopyKeepsItsSettingsBesideItself) {
  TempFolder program;
  TempFolder installed;
  TempFolder config;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Path(config.path()));
  std::unique_ptr<QSettings> portable = OpenSettingsStore(Path(program.path()), Path(installed.path()));
  EXPECT_EQ(portable->fileName(), Path(program.path() / "vidlark.ini"));
  std::unique_ptr<QSettings> installedCopy = OpenSettingsStore(Path(installed.path()), Path(installed.path()));
  EXPECT_EQ(installedCopy->fileName(), Path(config.path() / "vidlark" / "vidlark.ini"));
}

class SettingsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    store = std::make_unique<QSettings>(Path(config.path() / "vidlark.ini"), QSettings::IniFormat);
    OpenWindow(store.get());
  }
  void TearDown() override {
    if (app::SettingsDialog* dialog = Dialog()) dialog->reject();
    WindowTest::TearDown();
  }
  app::SettingsDialog* Dialog() const { return window->findChild<app::SettingsDialog*>(); }
  // Ctrl+, as the user presses it in the window.
  app::SettingsDialog* OpenDialog() {
    window->activateWindow();
    EXPECT_TRUE(WaitUntil([this] { return window->isActiveWindow(); }));
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([this] { return Dialog() != nullptr && Dialog()->isVisible(); }));
    return Dialog();
  }
  template <typename Widget>
  Widget* In(app::SettingsDialog* dialog, const char* name) {
    auto* widget = dialog->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void PressOk(app::SettingsDialog* dialog) { In<QDialogButtonBox>(dialog, "")->button(QDialogButtonBox::Ok)->click(); }

  TempFolder config;
  std::unique_ptr<QSettings> store;
};

TEST_F(SettingsTest, WhatIsChosenIsKeptAndTheNextJobSavesThere) {
  TempFolder elsewhere;
  app::SettingsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(In<QLineEdit>(dialog, "saveFolder")->text(), Path(program.path())) << "the folder in use, in full";
  EXPECT_FALSE(In<QPushButton>(dialog, "defaultFolder")->isEnabled()) << "already the default";

  // The folder through the chooser, as the user picks one.
  In<QPushButton>(dialog, "chooseFolder")->click();
  QFileDialog* chooser = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (chooser = dialog->findChild<QFileDialog*>("folderChooser")) != nullptr; }));
  chooser->setDirectory(Path(elsewhere.path()));
  chooser->selectFile(Path(elsewhere.path()));
  static_cast<QDialog*>(chooser)->accept();  // as its Choose button does
  ASSERT_TRUE(WaitUntil([&] { return In<QLineEdit>(dialog, "saveFolder")->text() == Path(elsewhere.path()); }));
  EXPECT_TRUE(In<QPushButton>(dialog, "defaultFolder")->isEnabled());
  In<QSpinBox>(dialog, "parallel")->setValue(2);
  In<QSpinBox>(dialog, "rateLimit")->setValue(4096);
  In<QDoubleSpinBox>(dialog, "pageGap")->setValue(0.1);
  In<QComboBox>(dialog, "proxyKind")->setCurrentIndex(1);  // none: the fake service is on 127.0.0.1
  In<QCheckBox>(dialog, "writeNfo")->setChecked(true);
  PressOk(dialog);
  ASSERT_TRUE(WaitUntil([this] { return Dialog() == nullptr; }));

  AppSettings kept = ReadAppSettings(*store);
  EXPECT_EQ(kept.saveFolder, elsewhere.path());
  EXPECT_EQ(kept.parallelDownloads, 2);
  EXPECT_EQ(kept.rateLimitKiB, 4096);
  EXPECT_DOUBLE_EQ(kept.pageGapSeconds, 0.1);
  EXPECT_EQ(kept.proxy.kind, ProxyChoice::Kind::None);
  EXPECT_TRUE(kept.writeNfo);

  // The next job saves in the chosen folder, with sidecars, and nothing in the default one.
  service.SetVideos({Video(1), Video(2)});
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  const fs::path userFolder = elsewhere.path() / fs::path(u8"视频保存") / "36180427593";
  EXPECT_EQ(FileNames(userFolder).size(), 4u) << "two videos and their .nfo files";
  EXPECT_FALSE(fs::exists(SaveFolder() / "36180427593"));
  Messages().front()->close();

  // A new window shows what was kept; 恢复默认 goes back to the program's rule.
  OpenWindow(store.get());
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(In<QLineEdit>(dialog, "saveFolder")->text(), Path(elsewhere.path()));
  EXPECT_EQ(In<QSpinBox>(dialog, "parallel")->value(), 2);
  EXPECT_TRUE(In<QCheckBox>(dialog, "writeNfo")->isChecked());
  In<QPushButton>(dialog, "defaultFolder")->click();
  EXPECT_EQ(In<QLineEdit>(dialog, "saveFolder")->text(), Path(program.path()));
  PressOk(dialog);
  EXPECT_TRUE(ReadAppSettings(*store).saveFolder.empty());
}

TEST_F(SettingsTest, AProxyUrlIsCheckedAndItsPasswordNeverShownAgain) {
  app::SettingsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  In<QComboBox>(dialog, "proxyKind")->setCurrentIndex(2);
  auto* url = In<QLineEdit>(dialog, "proxyUrl");
  EXPECT_TRUE(url->isEnabled());
  url->setText("ftp://me:secret@proxy.test:21");
  PressOk(dialog);
  EXPECT_EQ(Dialog(), dialog) << "stays open";
  EXPECT_TRUE(In<QLabel>(dialog, "problem")->isVisible());
  EXPECT_EQ(In<QLabel>(dialog, "problem")->text().indexOf("secret"), -1) << "the password is not echoed";

  url->setText("http://me:secret@127.0.0.1:3128");
  PressOk(dialog);
  ASSERT_TRUE(WaitUntil([this] { return Dialog() == nullptr; }));
  // Written once the keyring has answered (here: that there is none).
  EXPECT_TRUE(WaitUntil([this] { return ReadAppSettings(*store).proxy.url == "http://me:secret@127.0.0.1:3128"; }))
      << "as typed";

  // Shown again without the password; left as shown, the stored one stands.
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(In<QLineEdit>(dialog, "proxyUrl")->text().indexOf("secret"), -1);
  EXPECT_NE(In<QLineEdit>(dialog, "proxyUrl")->text().indexOf("127.0.0.1:3128"), -1);
  PressOk(dialog);
  ASSERT_TRUE(WaitUntil([this] { return Dialog() == nullptr; }));
  EXPECT_EQ(ReadAppSettings(*store).proxy.url, "http://me:secret@127.0.0.1:3128");
}

// A settings file of an older version, readable by all and holding a proxy
// password, is made owner-only by the next write (here the list of IDs the
// window remembers, at a job's start); the dialog says so, once.
TEST_F(SettingsTest, AFileMadeOwnerOnlyIsToldOnceInTheDialog) {
  const fs::path file = config.path() / "vidlark.ini";
  // Not in use (the service is on 127.0.0.1), but still kept with its password.
  std::ofstream(file) << "[proxy]\nkind=none\nurl=http://me:s3cret@127.0.0.1:9\n";
  fs::permissions(file, fs::perms(0644));
  store->sync();
  service.SetVideos({Video(1)});
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  Messages().front()->close();
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));

  app::SettingsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  auto* notice = In<QLabel>(dialog, "notice");
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().contains(QString::fromUtf8("只有您能读取"))) << notice->text().toStdString();
  EXPECT_EQ(notice->text().indexOf("s3cret"), -1);
  dialog->reject();
  ASSERT_TRUE(WaitUntil([this] { return Dialog() == nullptr; }));
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(In<QLabel>(dialog, "notice")->isVisible()) << "once";
}

TEST_F(SettingsTest, WhileAJobRunsTheDialogOnlyShowsTheValues) {
  FakeVideo slow = Video(1);
  slow.media = std::string(256 * 1024, 'v');
  service.SetVideos({slow});
  service.SetMediaFault("1", MediaFault::Slow);
  Press();
  ASSERT_EQ(Caption(), "停止下载");
  // The button too, beside the date box.
  Child<QToolButton>("按钮_设置")->click();
  ASSERT_TRUE(WaitUntil([this] { return Dialog() != nullptr && Dialog()->isVisible(); }));
  app::SettingsDialog* dialog = Dialog();
  for (const char* name : {"chooseFolder", "parallel", "rateLimit", "pageGap", "proxyKind", "writeNfo"}) {
    EXPECT_FALSE(dialog->findChild<QWidget*>(name)->isEnabled()) << name;
  }
  EXPECT_EQ(In<QSpinBox>(dialog, "parallel")->value(), 3) << "the values are shown";
  auto* buttons = In<QDialogButtonBox>(dialog, "");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok), nullptr);
  buttons->button(QDialogButtonBox::Close)->click();
  ASSERT_TRUE(WaitUntil([this] { return Dialog() == nullptr; }));
}

}  // namespace
}  // namespace vidlark::testing
