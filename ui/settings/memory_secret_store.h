#pragma once

#include "ui/settings/secret_store.h"

#include <QObject>

#include <map>

namespace tarvolin {

// Keeps secrets in memory for as long as it lives, answering as a keychain would (after the call
// has returned); for tests. It can also play a keychain that no service answers for: a test's,
// and a build's without a keychain (the settings store then keeps a password for the run only).
class MemorySecretStore : public SecretStore {
  public:
    void Read(const QString& key, Answered answered) override;
    void Write(const QString& key, const QString& secret, Answered answered) override;
    void Remove(const QString& key, Answered answered) override;

    // From now on every call answers NoService with this reason; an empty reason ends that.
    void SetNoService(const QString& reason) { noServiceReason_ = reason; }
    const std::map<QString, QString>& Secrets() const { return secrets_; }

  private:
    void Answer(Answered answered, SecretAnswer answer);

    QObject context_; // answers due when the store goes are dropped with it
    QString noServiceReason_;
    std::map<QString, QString> secrets_;
};

} // namespace tarvolin
