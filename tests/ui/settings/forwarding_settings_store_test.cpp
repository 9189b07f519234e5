// The forwarding settings across runs: the settings file without the password, the password in
// a keychain held in memory, the move of a password that an older version wrote into the file,
// and a keychain that no service answers for.
#include "test_support.h"
#include "ui/find_part.h"
#include "ui/forwarding/forward_dialog.h"
#include "ui/settings/forwarding_settings_store.h"
#include "ui/settings/memory_secret_store.h"
#include "ui/settings/settings_store_support.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin {
namespace {

using testing::ForwardingTo;
using testing::Load;
using testing::LoadAnswer;
using testing::Save;
using testing::WaitFor;

// The test's keychain, lent to each store: it outlives the stores as the system's keychain
// outlives a run.
class LentSecretStore : public SecretStore {
  public:
    explicit LentSecretStore(SecretStore& keychain) : keychain_(keychain) {}
    void Read(const QString& key, Answered answered) override {
        keychain_.Read(key, std::move(answered));
    }
    void Write(const QString& key, const QString& secret, Answered answered) override {
        keychain_.Write(key, secret, std::move(answered));
    }
    void Remove(const QString& key, Answered answered) override {
        keychain_.Remove(key, std::move(answered));
    }

  private:
    SecretStore& keychain_;
};

class ForwardingSettingsStoreTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    MemorySecretStore keychain_;

    std::string FilePath() const { return dir_ / "settings.conf"; }
    std::string FileBytes() const { return testing::ReadText(FilePath()); }
    std::unique_ptr<QSettings> OpenFile() const {
        return std::make_unique<QSettings>(QString::fromStdString(FilePath()),
                                           QSettings::IniFormat);
    }
    // A store as a run of the window makes it.
    std::unique_ptr<ForwardingSettingsStore> NewRun() {
        return std::make_unique<ForwardingSettingsStore>(
            [this] { return OpenFile(); }, std::make_unique<LentSecretStore>(keychain_));
    }
    // What an older version wrote: the address with its password.
    void WriteOldFile(const ForwardingSettings& settings) const {
        WriteForwardingSettings(*OpenFile(), settings);
    }
};

TEST_F(ForwardingSettingsStoreTest, ThePasswordGoesToTheKeychainAndComesBackInTheNextRun) {
    struct Case {
        const char* url;
        const char* password; // as the user typed it
        const char* key;      // under which the keychain holds it
    };
    const Case cases[] = {
        {"https://me:secret@server.example/t", "secret", "forwarding/https://me@server.example/t"},
        {"http://127.0.0.1:8080/telemetry", "", ""},
        {"https://:p%40ss:w%2Frd%20%C3%BC@server.example/t", "p@ss:w/rd ü",
         "forwarding/https://server.example/t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ForwardingSettings chosen = ForwardingTo(c.url);
        const QString problem = Save(*NewRun(), chosen);
        EXPECT_EQ(problem, QString());

        const std::string file = FileBytes();
        EXPECT_NE(file.find(QUrl(c.url).host().toStdString()), std::string::npos) << file;
        const QString password(c.password);
        for (const QString& form : {password, QUrl(c.url).password(QUrl::FullyEncoded)}) {
            if (!form.isEmpty()) {
                EXPECT_EQ(file.find(form.left(4).toStdString()), std::string::npos) << file;
            }
        }
        if (*c.password != '\0') {
            ASSERT_EQ(keychain_.Secrets().count(c.key), 1u);
            EXPECT_EQ(keychain_.Secrets().at(c.key), QString(c.password));
        }

        const LoadAnswer loaded = Load(*NewRun());
        EXPECT_EQ(loaded.settings, chosen);
        EXPECT_EQ(loaded.note, QString());
    }
}

TEST_F(ForwardingSettingsStoreTest, TheKeychainKeepsNoPasswordThatTheFileNoLongerNames) {
    const auto store = NewRun();
    Save(*store, ForwardingTo("https://me:one@server.example/t"));
    Save(*store, ForwardingTo("https://me:two@other.example/t")); // another address
    ASSERT_EQ(keychain_.Secrets().size(), 1u);
    EXPECT_EQ(keychain_.Secrets().begin()->second, QString("two"));

    Save(*store, ForwardingTo("https://me@other.example/t")); // the password taken away
    EXPECT_TRUE(keychain_.Secrets().empty());
    const LoadAnswer loaded = Load(*NewRun());
    EXPECT_EQ(loaded.settings.url, QString("https://me@other.example/t"));
}

TEST_F(ForwardingSettingsStoreTest, APasswordInAnOldFileMovesIntoTheKeychain) {
    ForwardingSettings old = ForwardingTo("https://me:secret@server.example/t");
    old.noradId = "43000";
    WriteOldFile(old);
    const auto store = NewRun();
    std::optional<LoadAnswer> answer;
    store->Load([&answer](const ForwardingSettings& settings, const QString& note) {
        answer = LoadAnswer{settings, note};
    });
    // Until the keychain confirmed it holds the password, the file keeps it.
    EXPECT_NE(FileBytes().find("secret"), std::string::npos);
    const LoadAnswer loaded = WaitFor(answer);
    EXPECT_EQ(loaded.settings, old);
    EXPECT_EQ(loaded.note, QString());

    EXPECT_EQ(FileBytes().find("secret"), std::string::npos) << FileBytes();
    EXPECT_EQ(keychain_.Secrets().at("forwarding/https://me@server.example/t"), QString("secret"));
    ForwardingSettings inFile = old;
    inFile.url = "https://me@server.example/t";
    EXPECT_EQ(ReadForwardingSettings(*OpenFile()), inFile); // nothing else changed
    EXPECT_EQ(Load(*NewRun()).settings, old);
}

TEST_F(ForwardingSettingsStoreTest, WithoutAKeychainAnOldFileStaysAsItWasAndSaysSo) {
    const ForwardingSettings old = ForwardingTo("https://me:secret@server.example/t");
    WriteOldFile(old);
    const std::string before = FileBytes();
    keychain_.SetNoService("no secret service on the bus");
    const auto store = NewRun();
    const LoadAnswer loaded = Load(*store);
    EXPECT_EQ(loaded.settings, old); // forwarding goes on with the password
    EXPECT_EQ(loaded.note, QString("No keychain service answered (no secret service on the "
                                   "bus): the forwarding password stays in the settings file "
                                   "until one does."));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(store->KeychainNote(), QString("No keychain service answered (no secret service on "
                                             "the bus): the password is kept for this run only."));

    keychain_.SetNoService({}); // the next start finds a keychain
    EXPECT_EQ(Load(*NewRun()).settings, old);
    EXPECT_EQ(FileBytes().find("secret"), std::string::npos) << FileBytes();
}

TEST_F(ForwardingSettingsStoreTest, WithoutAKeychainAPasswordIsKeptForTheRunOnly) {
    keychain_.SetNoService("no secret service on the bus");
    const ForwardingSettings chosen = ForwardingTo("https://me:secret@server.example/t");
    const auto store = NewRun();
    const QString runOnly =
        "No keychain service answered (no secret service on the bus): the password is kept for "
        "this run only.";
    EXPECT_EQ(Save(*store, chosen), runOnly);
    EXPECT_EQ(store->KeychainNote(), runOnly);
    EXPECT_EQ(FileBytes().find("secret"), std::string::npos) << FileBytes();
    EXPECT_EQ(Load(*store).settings, chosen); // this run

    keychain_.SetNoService({});
    const LoadAnswer nextRun = Load(*NewRun());
    EXPECT_EQ(nextRun.settings.url, QString("https://me@server.example/t"));
    EXPECT_EQ(nextRun.note, QString()); // the file does not claim a password in the keychain
}

TEST_F(ForwardingSettingsStoreTest, AKeychainThatDoesNotAnswerAtTheStartIsSaid) {
    Save(*NewRun(), ForwardingTo("https://me:secret@server.example/t"));
    keychain_.SetNoService("the keychain is locked");
    const LoadAnswer loaded = Load(*NewRun());
    EXPECT_EQ(loaded.settings.url, QString("https://me@server.example/t"));
    EXPECT_TRUE(loaded.note.startsWith("No keychain service answered (the keychain is locked): "
                                       "the forwarding password could not be read"))
        << loaded.note.toStdString();

    // Without a password nothing is asked of the keychain, so nothing is said.
    keychain_.SetNoService({});
    Save(*NewRun(), ForwardingTo("https://server.example/t"));
    keychain_.SetNoService("the keychain is locked");
    const LoadAnswer withoutPassword = Load(*NewRun());
    EXPECT_EQ(withoutPassword.settings, ForwardingTo("https://server.example/t"));
    EXPECT_EQ(withoutPassword.note, QString());
}

TEST_F(ForwardingSettingsStoreTest, ASaveBeforeTheKeychainAnsweredTheLoadWins) {
    Save(*NewRun(), ForwardingTo("https://me:old@server.example/t"));
    WriteOldFile(ForwardingTo("https://me:older@server.example/t")); // to be moved at the start
    const auto store = NewRun();
    std::optional<LoadAnswer> answer;
    store->Load([&answer](const ForwardingSettings& settings, const QString& note) {
        answer = LoadAnswer{settings, note};
    });
    const ForwardingSettings chosen = ForwardingTo("https://you:new@other.example/t");
    std::optional<QString> problem;
    store->Save(chosen, [&problem](const QString& text) { problem = text; });
    EXPECT_EQ(WaitFor(answer).settings, chosen);
    EXPECT_EQ(WaitFor(problem), QString());

    EXPECT_EQ(FileBytes().find("older"), std::string::npos) << FileBytes();
    // The moved password belongs to an address no longer remembered: it does not stay.
    const LoadAnswer nextRun = Load(*NewRun());
    EXPECT_EQ(nextRun.settings, chosen);
    EXPECT_EQ(keychain_.Secrets().size(), 1u);
}

TEST(ForwardDialogKeychain, SaysInALineOfItsOwnWhereNoKeychainKeepsThePassword) {
    ForwardDialog dialog(ForwardingTo("https://me:secret@server.example/t"));
    auto* line = testing::Find<QLabel>(&dialog, "forwardKeychainLabel");
    EXPECT_TRUE(line->isHidden());
    dialog.SetKeychainNote("No keychain service answered: the password is kept for this run only.");
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(),
              QString("No keychain service answered: the password is kept for this run only."));
    dialog.SetKeychainNote({});
    EXPECT_TRUE(line->isHidden());
}

} // namespace
} // namespace tarvolin

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
