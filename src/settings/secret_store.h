// The desktop's keyring (the freedesktop secret service, the Windows
// credential store, the macOS keychain) through QtKeychain, under the service
// name "vidlark". Each call waits for the answer, with the Qt event loop
// running, for at most kAnswerLimit (a locked keyring may ask the user).
#pragma once

#include <QString>
#include <chrono>

namespace vidlark {

enum class SecretOutcome {
  Done,
  NotFound,
  // No keyring answered, or it refused: the caller keeps the secret elsewhere.
  Unavailable,
};

inline constexpr std::chrono::seconds kSecretAnswerLimit{30};

SecretOutcome WriteSecret(const QString& key, const QString& secret);
SecretOutcome ReadSecret(const QString& key, QString& secret);
SecretOutcome RemoveSecret(const QString& key);

}  // namespace vidlark
