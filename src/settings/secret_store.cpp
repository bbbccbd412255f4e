#include "settings/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#endif

namespace vidlark {
namespace {

constexpr const char* kService = "vidlark";

// Without a session bus no secret service can answer; asking would have the
// D-Bus library try to start one.
bool KeyringReachable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && QDBusConnection::sessionBus().isConnected();
#else
  return true;
#endif
}

// Runs `job` to its end, or until the limit; a job that outlives the wait
// deletes itself when it ends.
SecretOutcome Run(QKeychain::Job* job) {
  job->setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kSecretAnswerLimit, &loop, &QEventLoop::quit);
  job->start();
  loop.exec();
  if (!finished) {
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
    return SecretOutcome::Unavailable;
  }
  const QKeychain::Error error = job->error();
  if (error == QKeychain::NoError) return SecretOutcome::Done;
  return error == QKeychain::EntryNotFound ? SecretOutcome::NotFound : SecretOutcome::Unavailable;
}

}  // namespace

SecretOutcome WriteSecret(const QString& key, const QString& secret) {
  if (!KeyringReachable()) return SecretOutcome::Unavailable;
  auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  job->setTextData(secret);
  const SecretOutcome outcome = Run(job);
  if (!job->autoDelete()) delete job;
  return outcome;
}

SecretOutcome ReadSecret(const QString& key, QString& secret) {
  if (!KeyringReachable()) return SecretOutcome::Unavailable;
  auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  const SecretOutcome outcome = Run(job);
  if (outcome == SecretOutcome::Done) secret = job->textData();
  if (!job->autoDelete()) delete job;
  return outcome;
}

SecretOutcome RemoveSecret(const QString& key) {
  if (!KeyringReachable()) return SecretOutcome::Unavailable;
  auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  const SecretOutcome outcome = Run(job);
  if (!job->autoDelete()) delete job;
  return outcome;
}

}  // namespace vidlark
