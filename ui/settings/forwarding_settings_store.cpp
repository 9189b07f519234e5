/*
 * Keeps the forwarding settings across runs by pairing the settings file, opened anew for each use
 * through openSettings_, with a SecretStore for the password. Every result arrives through a
 * callback: Load either queues it on context_ or waits for the keychain. Each callback captures
 * saves_, and when a later Save has overtaken it, Deliver hands out lastSaved_ or ForgetIfUnused
 * drops the keychain entry it wrote. The file's passwordInKeychain flag is set only after the
 * keychain confirms a write. runOnly_ holds a password that no keychain took, so a later Load in
 * the same run still finds it.
 */
#include "ui/settings/forwarding_settings_store.h"

#include <QMetaObject>

#include <utility>

namespace tarvolin {
namespace {

// Set once the keychain confirmed that it holds the password of the address in the file, so
// that a start without a password asks nothing of the keychain (which may prompt to unlock it).
const QString kPasswordInKeychainKey = "forwarding/passwordInKeychain";

QString SecretKey(const QString& urlWithoutPassword) {
    return "forwarding/" + urlWithoutPassword;
}

QString RunOnlyNote(const QString& reason) {
    return "No keychain service answered (" + reason + "): the password is kept for this run only.";
}

QString Joined(const QString& first, const QString& second) {
    // Puts a space between the two only when both are non-empty, so a single message comes back
    // unchanged.
    return first.isEmpty() || second.isEmpty() ? first + second : first + " " + second;
}

// Writes the file to the disk; empty when that went well, else why not.
QString Synced(QSettings& file) {
    // sync writes pending values and sets status(). Any error turns into a message naming the
    // file.
    file.sync();
    if (file.status() == QSettings::NoError) {
        return {};
    }
    return "The forwarding settings could not be written to " + file.fileName() + ".";
}

} // namespace

ForwardingSettingsStore::ForwardingSettingsStore(OpenSettings openSettings,
                                                 std::unique_ptr<SecretStore> secrets)
    : openSettings_(std::move(openSettings)), secrets_(std::move(secrets)) {}

void ForwardingSettingsStore::Load(Loaded loaded) {
    // With nothing to read from, the default ForwardingSettings are queued, so the callback still
    // comes after Load returns.
    if (!openSettings_) {
        DeliverLater(loaded, {}, {});
        return;
    }
    const std::unique_ptr<QSettings> file = openSettings_();
    const ForwardingSettings inFile = ReadForwardingSettings(*file);
    // A password still inside the stored address is moved into the keychain first.
    if (!UrlPassword(inFile.url).isEmpty()) {
        MoveIntoKeychain(inFile, std::move(loaded));
        return;
    }
    const QString key = SecretKey(inFile.url);
    // The run-only password applies only when the file's address is the one it was saved for.
    if (runOnly_ && runOnly_->key == key) {
        ForwardingSettings settings = inFile;
        settings.url = UrlWithPassword(inFile.url, runOnly_->password);
        DeliverLater(loaded, settings, {});
        return;
    }
    // Without the confirmed flag the keychain is not asked, and the file's settings are delivered
    // as they are.
    if (!file->value(kPasswordInKeychainKey, false).toBool()) {
        DeliverLater(loaded, inFile, {});
        return;
    }
    // savesBefore lets Deliver swap in lastSaved_ when a Save arrives before the keychain answers.
    secrets_->Read(key, [this, inFile, savesBefore = saves_,
                         loaded = std::move(loaded)](const SecretAnswer& answer) {
        ForwardingSettings settings = inFile;
        QString note;
        // With no service the address is delivered without a password, and the note tells the user
        // to enter it again.
        if (answer.kind == SecretAnswer::Kind::NoService) {
            NoKeychain(answer.reason);
            note = "No keychain service answered (" + answer.reason +
                   "): the forwarding password could not be read; enter it again under File > "
                   "Forward Frames to forward with it.";
        } else {
            keychainNote_.clear();
            // A Missing answer carries an empty secret, which UrlWithPassword leaves out.
            settings.url = UrlWithPassword(inFile.url, answer.secret); // none when Missing
        }
        Deliver(savesBefore, loaded, settings, note);
    });
}

// The password leaves the file only once the keychain holds it: where no keychain answers, the
// file stays as it was (the password is in it already, and taking it out would lose it at the
// next start), and the next start tries again.
void ForwardingSettingsStore::MoveIntoKeychain(const ForwardingSettings& inFile, Loaded loaded) {
    const QString urlWithoutPassword = UrlWithoutPassword(inFile.url);
    const QString key = SecretKey(urlWithoutPassword);
    secrets_->Write(key, UrlPassword(inFile.url),
                    [this, inFile, urlWithoutPassword, key, savesBefore = saves_,
                     loaded = std::move(loaded)](const SecretAnswer& answer) {
                        QString note;
                        // Any answer other than Done counts as no keychain here. The file keeps
                        // its password, so the next Load tries the move again.
                        if (answer.kind != SecretAnswer::Kind::Done) {
                            NoKeychain(answer.reason);
                            note = "No keychain service answered (" + answer.reason +
                                   "): the forwarding password stays in the settings file "
                                   "until one does.";
                        } else if (savesBefore != saves_) {
                            ForgetIfUnused(key);
                        } else {
                            keychainNote_.clear();
                            const std::unique_ptr<QSettings> file = openSettings_();
                            ForwardingSettings cleaned = inFile;
                            cleaned.url = urlWithoutPassword;
                            WriteForwardingSettings(*file, cleaned);
                            // The flag is set in the same sync as the cleaned address, so a later
                            // start reads the password from the keychain.
                            file->setValue(kPasswordInKeychainKey, true);
                            note = Synced(*file);
                        }
                        // The settings go out with their password in every branch. Deliver
                        // replaces them with lastSaved_ when the call is stale.
                        Deliver(savesBefore, loaded, inFile, note);
                    });
}

void ForwardingSettingsStore::Save(const ForwardingSettings& settings, Saved saved) {
    // This number identifies the Save in its callback. A later Save makes it stale.
    const std::uint64_t save = ++saves_;
    lastSaved_ = settings;
    // A new Save drops the run-only password. It is set again only if the keychain also fails this
    // Save.
    runOnly_.reset();
    if (!openSettings_) {
        QMetaObject::invokeMethod(
            &context_,
            [saved = std::move(saved)] {
                if (saved) {
                    saved({});
                }
            },
            Qt::QueuedConnection);
        return;
    }
    const QString urlWithoutPassword = UrlWithoutPassword(settings.url);
    const QString password = UrlPassword(settings.url);
    const QString key = SecretKey(urlWithoutPassword);

    const std::unique_ptr<QSettings> file = openSettings_();
    // The old key and flag are read before the overwrite, to decide whether the previous keychain
    // entry is left orphaned.
    const QString keyBefore = SecretKey(UrlWithoutPassword(ReadForwardingSettings(*file).url));
    const bool inKeychainBefore = file->value(kPasswordInKeychainKey, false).toBool();
    ForwardingSettings toFile = settings;
    toFile.url = urlWithoutPassword;
    WriteForwardingSettings(*file, toFile);
    // If the run ends before the keychain answers, the next Load asks nothing of the keychain.
    file->setValue(kPasswordInKeychainKey, false); // until the keychain confirms it holds it
    const QString fileProblem = Synced(*file);

    // The keychain keeps no password that the file no longer points to.
    if (inKeychainBefore && (keyBefore != key || password.isEmpty())) {
        secrets_->Remove(keyBefore, {});
    }
    // With no password only the file matters. Its problem is reported through a queued call, so
    // saved runs after Save returns.
    if (password.isEmpty()) {
        QMetaObject::invokeMethod(
            &context_,
            [fileProblem, saved = std::move(saved)] {
                if (saved) {
                    saved(fileProblem);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    secrets_->Write(key, password,
                    [this, save, key, password, fileProblem,
                     saved = std::move(saved)](const SecretAnswer& answer) {
                        const QString problem =
                            Joined(fileProblem, PasswordWritten(save, key, password, answer));
                        if (saved) {
                            saved(problem);
                        }
                    });
}

QString ForwardingSettingsStore::PasswordWritten(std::uint64_t save, const QString& key,
                                                 const QString& password,
                                                 const SecretAnswer& answer) {
    if (answer.kind != SecretAnswer::Kind::Done) {
        NoKeychain(answer.reason);
        // Only the newest Save may set the run-only password, so a stale failure cannot overwrite
        // a newer choice.
        if (save == saves_) {
            runOnly_ = RunOnlyPassword{key, password};
        }
        // The note that NoKeychain has just set, telling that the password is kept for this run
        // only.
        return keychainNote_;
    }
    // A stale success: the newer Save owns the flag, so this one only cleans up its entry.
    if (save != saves_) {
        ForgetIfUnused(key);
        return {};
    }
    keychainNote_.clear();
    const std::unique_ptr<QSettings> file = openSettings_();
    // The file is opened again because the QSettings object used by Save was destroyed when Save
    // returned.
    file->setValue(kPasswordInKeychainKey, true);
    return Synced(*file);
}

void ForwardingSettingsStore::Deliver(std::uint64_t savesBefore, const Loaded& loaded,
                                      const ForwardingSettings& settings,
                                      const QString& note) const {
    if (!loaded) {
        return;
    }
    // A stale Load gives the settings saved last, with no note.
    if (savesBefore != saves_) {
        loaded(lastSaved_, {});
        return;
    }
    loaded(settings, note);
}

void ForwardingSettingsStore::DeliverLater(const Loaded& loaded, const ForwardingSettings& settings,
                                           const QString& note) {
    // Queued on context_, the call runs after Load has returned, and is dropped if the store and
    // its context_ are destroyed first. saves_ is captured now, so a Save in between wins.
    QMetaObject::invokeMethod(
        &context_,
        [this, savesBefore = saves_, loaded, settings, note] {
            Deliver(savesBefore, loaded, settings, note);
        },
        Qt::QueuedConnection);
}

void ForwardingSettingsStore::ForgetIfUnused(const QString& key) {
    // The entry is kept only when the last saved address maps to the same key and still has a
    // password.
    if (key != SecretKey(UrlWithoutPassword(lastSaved_.url)) ||
        UrlPassword(lastSaved_.url).isEmpty()) {
        secrets_->Remove(key, {});
    }
}

void ForwardingSettingsStore::NoKeychain(const QString& reason) {
    keychainNote_ = RunOnlyNote(reason);
}

} // namespace tarvolin
