// The desktop's keyring (the freedesktop secret service, the Windows
// credential store, the macOS keychain) through QtKeychain, under the service
// name "vidlark". A keyring may take its time (a locked one asks the user):
// every answer comes within kSecretAnswerLimit, or Unavailable does.
//
// The window asks without waiting: the *Later calls return at once and the
// answer comes to `context`'s thread through its event loop, never inside a
// nested one. The console runner, which has no window to keep answering,
// waits for it with the calls that return the outcome.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QObject;

namespace vidlark {

enum class SecretOutcome {
  Done,
  NotFound,
  // No keyring answered, or it refused: the caller keeps the secret elsewhere.
  Unavailable,
};

inline constexpr std::chrono::seconds kSecretAnswerLimit{30};

using SecretAnswer = std::function<void(SecretOutcome outcome, const QString& secret)>;
// `answered` runs once, on `context`'s thread, unless `context` is gone by then.
void ReadSecretLater(const QString& key, QObject* context, SecretAnswer answered);
void WriteSecretLater(const QString& key, const QString& secret, QObject* context, SecretAnswer answered);
void RemoveSecretLater(const QString& key, QObject* context, SecretAnswer answered);

SecretOutcome WriteSecret(const QString& key, const QString& secret);
SecretOutcome ReadSecret(const QString& key, QString& secret);
SecretOutcome RemoveSecret(const QString& key);

}  // namespace vidlark
