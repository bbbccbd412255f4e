// A proxy password lives in the desktop's keyring (a real secret service on
// the tests' bus), never in the settings file; where no keyring answers, the
// file keeps it and is then owner-only.
#include "settings/proxy_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <fstream>

#include "settings/app_settings.h"
#include "settings/followed_profiles.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"
#include "support/secret_service.h"
#include "support/temp_folder.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Mode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

AppSettings WithProxy(const std::string& url) {
  AppSettings settings;
  settings.proxy = {ProxyChoice::Kind::Url, url};
  return settings;
}

TEST(ProxyUrlTest, ThePasswordComesApartAndBackAsTyped) {
  struct Case {
    std::string url, password, without;
  };
  for (const Case& c : std::vector<Case>{
           {"http://127.0.0.1:3128", "", "http://127.0.0.1:3128"},
           {"http://me@127.0.0.1:3128", "", "http://me@127.0.0.1:3128"},
           {"http://me:s3cret@127.0.0.1:3128", "s3cret", "http://me@127.0.0.1:3128"},
           {"socks5h://me:p%40ss%3Aw@proxy.test:1080/", "p%40ss%3Aw", "socks5h://me@proxy.test:1080/"},
           {"http://me:a:b@proxy.test:8080", "a:b", "http://me@proxy.test:8080"},
           {"http://proxy.test:8080/a@b", "", "http://proxy.test:8080/a@b"},
       }) {
    EXPECT_EQ(ProxyPassword(c.url), c.password) << c.url;
    EXPECT_EQ(ProxyUrlWithoutPassword(c.url), c.without) << c.url;
    if (!c.password.empty()) {
      EXPECT_EQ(ProxyUrlWithPassword(c.without, c.password), c.url);
    }
  }
  EXPECT_EQ(ProxyUrlWithPassword("http://proxy.test:8080", "x"), "http://proxy.test:8080") << "no user, no password";
}

TEST(ProxyPasswordTest, TheKeyringKeepsItAndTheFileNever) {
  SecretService keyring;
  ASSERT_TRUE(keyring.Running()) << "gnome-keyring-daemon did not answer on the tests' bus";
  TempFolder folder;
  const fs::path file = folder.path() / "vidlark.ini";
  {
    QSettings store(Path(file), QSettings::IniFormat);
    EXPECT_TRUE(WriteAppSettings(store, WithProxy("http://me:s3cret@127.0.0.1:3128")).ok);
  }
  EXPECT_EQ(FileText(file).find("s3cret"), std::string::npos) << FileText(file);
  EXPECT_NE(FileText(file).find("http://me@127.0.0.1:3128"), std::string::npos) << "the URL stays, without it";
  // In the secret service itself, under the service name "vidlark".
  const QString found = keyring.Search("server", "vidlark");
  EXPECT_TRUE(found.contains("secret = s3cret")) << found.toStdString();
  EXPECT_TRUE(found.contains("proxy http://me@127.0.0.1:3128")) << found.toStdString();

  // Read back: the file's URL, and the password from the keyring.
  QSettings store(Path(file), QSettings::IniFormat);
  AppSettings read = ReadAppSettings(store);
  EXPECT_EQ(read.proxy.url, "http://me@127.0.0.1:3128");
  ASSERT_TRUE(ProxyPasswordInKeyring(store));
  ASSERT_TRUE(FillProxyPassword(store, read));
  EXPECT_EQ(read.proxy.url, "http://me:s3cret@127.0.0.1:3128");

  // Another proxy: the old password goes with its URL; no proxy: none is left.
  WriteAppSettings(store, WithProxy("http://you:other@127.0.0.1:8080"));
  QString secret;
  EXPECT_EQ(ReadSecret(ProxySecretKey("http://me@127.0.0.1:3128"), secret), SecretOutcome::NotFound);
  EXPECT_EQ(ReadSecret(ProxySecretKey("http://you@127.0.0.1:8080"), secret), SecretOutcome::Done);
  EXPECT_EQ(secret, "other");
  AppSettings none;
  none.proxy.kind = ProxyChoice::Kind::None;
  WriteAppSettings(store, none);
  EXPECT_EQ(ReadSecret(ProxySecretKey("http://you@127.0.0.1:8080"), secret), SecretOutcome::NotFound);
  EXPECT_FALSE(ProxyPasswordInKeyring(store));
}

TEST(ProxyPasswordTest, WithoutAKeyringTheFileIsOwnerOnly) {
  // The tests' bus has no secret service: the password stays in the file.
  TempFolder folder;
  const fs::path file = folder.path() / "vidlark" / "vidlark.ini";
  {
    QSettings store(Path(file), QSettings::IniFormat);
    EXPECT_TRUE(WriteAppSettings(store, WithProxy("http://me:s3cret@127.0.0.1:3128")).ok);
  }
  EXPECT_NE(FileText(file).find("s3cret"), std::string::npos);
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u) << "the folder made for it";
  {
    QSettings store(Path(file), QSettings::IniFormat);
    EXPECT_FALSE(ProxyPasswordInKeyring(store));
    EXPECT_EQ(ReadAppSettings(store).proxy.url, "http://me:s3cret@127.0.0.1:3128");
    // Written again (the followed list, say): still owner-only.
    EXPECT_TRUE(Follow(store, {"557"}).written.ok);
  }
  EXPECT_EQ(Mode(file), 0600u);

  // A settings file that is a link to a file not there yet: the file it
  // names is made owner-only before the password goes into it.
  const fs::path target = folder.path() / "elsewhere" / "real.ini";
  fs::create_directories(target.parent_path());
  const fs::path link = folder.path() / "linked.ini";
  fs::create_symlink(target, link);
  {
    QSettings linked(Path(link), QSettings::IniFormat);
    EXPECT_TRUE(WriteAppSettings(linked, WithProxy("http://me:s3cret@127.0.0.1:3128")).ok);
  }
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(Mode(target), 0600u) << "the file the link names";

  // A file of an older version, readable by all, with a password: narrowed at
  // the next write, which says so once. One without a password is left alone.
  const fs::path old = folder.path() / "old.ini";
  const fs::path plain = folder.path() / "plain.ini";
  std::ofstream(old) << "[proxy]\nkind=url\nurl=http://me:s3cret@127.0.0.1:3128\n";
  std::ofstream(plain) << "[proxy]\nkind=url\nurl=http://127.0.0.1:3128\n";
  fs::permissions(old, fs::perms(0644));
  fs::permissions(plain, fs::perms(0644));
  QSettings oldStore(Path(old), QSettings::IniFormat);
  QSettings plainStore(Path(plain), QSettings::IniFormat);
  oldStore.setValue("window/recentUserIds", QStringList{"557"});
  plainStore.setValue("window/recentUserIds", QStringList{"557"});
  EXPECT_TRUE(SyncSettings(oldStore).narrowed);
  EXPECT_FALSE(SyncSettings(plainStore).narrowed);
  EXPECT_EQ(Mode(old), 0600u);
  EXPECT_EQ(Mode(plain), 0644u);
  EXPECT_TRUE(NarrowingUntold(oldStore));
  NarrowingTold(oldStore);
  EXPECT_FALSE(NarrowingUntold(oldStore));
  EXPECT_FALSE(SyncSettings(oldStore).narrowed) << "once";
  EXPECT_EQ(FileText(old).find("narrowed"), std::string::npos);
}

}  // namespace
}  // namespace vidlark::testing
