#pragma once

#include "ui/settings/forwarding_settings.h"
#include "ui/settings/secret_store.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarvolin {

// Remembers the forwarding settings across runs: the settings file holds them without the
// password, the secret store (the system's keychain) holds the password under
// "forwarding/" + the address without it. In memory the address keeps its password, as the
// rest of the program uses it. Nothing waits: each call answers through its callback after it
// has returned; answers due when the store is destroyed are dropped.
class ForwardingSettingsStore {
  public:
    using OpenSettings = std::function<std::unique_ptr<QSettings>()>;
    // The settings with their password, and a note for the user (empty when there is nothing
    // to say).
    using Loaded = std::function<void(const ForwardingSettings& settings, const QString& note)>;
    // Empty when the settings were remembered with their password; else what went wrong.
    using Saved = std::function<void(const QString& problem)>;

    // Without openSettings nothing is remembered: Load gives the defaults.
    ForwardingSettingsStore(OpenSettings openSettings, std::unique_ptr<SecretStore> secrets);
    ForwardingSettingsStore(const ForwardingSettingsStore&) = delete;
    ForwardingSettingsStore& operator=(const ForwardingSettingsStore&) = delete;

    // The remembered settings, the password read from the keychain when one was kept there. A
    // password that an older version left in the settings file is moved into the keychain.
    // When a Save comes before the answer, the answer is the settings saved last.
    void Load(Loaded loaded);
    void Save(const ForwardingSettings& settings, Saved saved);

    // For the Forward Frames dialog: empty while the keychain answers, else the line that says
    // that a password is kept for this run only.
    const QString& KeychainNote() const { return keychainNote_; }

  private:
    struct RunOnlyPassword {
        QString key;
        QString password;
    };

    void MoveIntoKeychain(const ForwardingSettings& inFile, Loaded loaded);
    // What a Save says once the keychain answered the write of its password.
    QString PasswordWritten(std::uint64_t save, const QString& key, const QString& password,
                            const SecretAnswer& answer);
    void Deliver(std::uint64_t savesBefore, const Loaded& loaded,
                 const ForwardingSettings& settings, const QString& note) const;
    void DeliverLater(const Loaded& loaded, const ForwardingSettings& settings,
                      const QString& note);
    // After a Save overtook the call that wrote key: removes it unless the last Save uses it.
    void ForgetIfUnused(const QString& key);
    void NoKeychain(const QString& reason);

    OpenSettings openSettings_;
    std::unique_ptr<SecretStore> secrets_;
    std::uint64_t saves_ = 0; // Save calls so far: an answer that one overtook is stale
    ForwardingSettings lastSaved_;
    std::optional<RunOnlyPassword> runOnly_; // saved while no keychain answered
    QString keychainNote_;
    QObject context_; // answers queued by the store itself go with it
};

} // namespace tarvolin
