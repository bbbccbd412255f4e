#include "settings/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <utility>

#include "settings/session_bus_address.h"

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
  return SessionBusNamed() && QDBusConnection::sessionBus().isConnected();
#else
  return true;
#endif
}

SecretOutcome OutcomeOf(const QKeychain::Job& job) {
  const QKeychain::Error error = job.error();
  if (error == QKeychain::NoError) return SecretOutcome::Done;
  return error == QKeychain::EntryNotFound ? SecretOutcome::NotFound : SecretOutcome::Unavailable;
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
  return OutcomeOf(*job);
}

// Starts `job`; its answer, or Unavailable at the limit, goes to `answered`
// once, on `context`'s thread. Nothing waits here.
void RunLater(QKeychain::Job* job, QObject* context, SecretAnswer answered) {
  auto once = std::make_shared<SecretAnswer>(std::move(answered));
  auto* limit = new QTimer(job);
  limit->setSingleShot(true);
  QObject::connect(job, &QKeychain::Job::finished, context, [job, once] {
    if (!*once) return;
    QString secret;
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) secret = read->textData();
    std::exchange(*once, nullptr)(OutcomeOf(*job), secret);
  });
  QObject::connect(limit, &QTimer::timeout, context, [once] {
    if (*once) std::exchange(*once, nullptr)(SecretOutcome::Unavailable, QString());
  });
  job->setAutoDelete(true);
  limit->start(kSecretAnswerLimit);
  job->start();
}

// At once, but never inside the caller's own call: answers always come later.
void AnswerLater(QObject* context, SecretAnswer answered) {
  QTimer::singleShot(0, context, [answered = std::move(answered)] { answered(SecretOutcome::Unavailable, {}); });
}

}  // namespace

void ReadSecretLater(const QString& key, QObject* context, SecretAnswer answered) {
  if (!KeyringReachable()) return AnswerLater(context, std::move(answered));
  auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  RunLater(job, context, std::move(answered));
}

void WriteSecretLater(const QString& key, const QString& secret, QObject* context, SecretAnswer answered) {
  if (!KeyringReachable()) return AnswerLater(context, std::move(answered));
  auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  job->setTextData(secret);
  RunLater(job, context, std::move(answered));
}

void RemoveSecretLater(const QString& key, QObject* context, SecretAnswer answered) {
  if (!KeyringReachable()) return AnswerLater(context, std::move(answered));
  auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
  job->setKey(key);
  RunLater(job, context, std::move(answered));
}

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
