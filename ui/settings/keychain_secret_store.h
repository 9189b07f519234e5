#pragma once

#include "ui/settings/secret_store.h"

#include <QObject>

namespace tarvolin {

// The system's keychain (the Secret Service on Linux, the Credential Manager on Windows, the
// Keychain on macOS) through QtKeychain. Never falls back to a file of its own: where no service
// answers, it says so.
class KeychainSecretStore : public SecretStore {
  public:
    explicit KeychainSecretStore(QString service = kKeychainService);

    void Read(const QString& key, Answered answered) override;
    void Write(const QString& key, const QString& secret, Answered answered) override;
    void Remove(const QString& key, Answered answered) override;

  private:
    QString service_;
    QObject context_; // answers due when the store goes are dropped with it
};

} // namespace tarvolin
