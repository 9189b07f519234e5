// The system's keychain for real: a GNOME keyring daemon in a D-Bus session of the test's own
// (tests/ui/with_private_keyring.sh starts it; without it these tests are skipped), and a session
// bus that is not there at all.
#include "test_support.h"
#include "ui/settings/forwarding_settings_store.h"
#include "ui/settings/keychain_secret_store.h"
#include "ui/settings/settings_store_support.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace tarvolin {
namespace {

using testing::ForwardingTo;
using testing::WaitFor;

SecretAnswer Read(SecretStore& store, const QString& key) {
    std::optional<SecretAnswer> answer;
    store.Read(key, [&answer](const SecretAnswer& given) { answer = given; });
    return WaitFor(answer);
}

SecretAnswer Write(SecretStore& store, const QString& key, const QString& secret) {
    std::optional<SecretAnswer> answer;
    store.Write(key, secret, [&answer](const SecretAnswer& given) { answer = given; });
    return WaitFor(answer);
}

SecretAnswer Remove(SecretStore& store, const QString& key) {
    std::optional<SecretAnswer> answer;
    store.Remove(key, [&answer](const SecretAnswer& given) { answer = given; });
    return WaitFor(answer);
}

// Runs only inside the private keyring's session: the user's own keychain is never touched.
class PrivateKeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qgetenv("TARVOLIN_TEST_KEYRING") != "private") {
            const QByteArray why = qgetenv("TARVOLIN_TEST_KEYRING_MISSING");
            GTEST_SKIP() << "no private keyring: "
                         << (why.isEmpty() ? "not run by with_private_keyring.sh"
                                           : why.toStdString());
        }
    }
};

TEST_F(PrivateKeyringTest, KeepsGivesAndRemovesASecret) {
    KeychainSecretStore keychain;
    const QString key = "forwarding/https://me@server.example/t";
    using Kind = SecretAnswer::Kind;

    const SecretAnswer written = Write(keychain, key, "pässwörd 1");
    ASSERT_EQ(written.kind, Kind::Done) << written.reason.toStdString();
    KeychainSecretStore nextRun;
    const SecretAnswer read = Read(nextRun, key);
    EXPECT_EQ(read.kind, Kind::Done) << read.reason.toStdString();
    EXPECT_EQ(read.secret, QString("pässwörd 1"));
    EXPECT_EQ(Read(keychain, "forwarding/https://other.example/t").kind, Kind::Missing);

    ASSERT_EQ(Write(keychain, key, "two").kind, Kind::Done);
    EXPECT_EQ(Read(keychain, key).secret, QString("two"));

    EXPECT_EQ(Remove(keychain, key).kind, Kind::Done);
    EXPECT_EQ(Read(keychain, key).kind, Kind::Missing);
    EXPECT_EQ(Remove(keychain, key).kind, Kind::Done); // nothing left to remove
}

TEST_F(PrivateKeyringTest, TheForwardingPasswordLivesInTheKeychainOnly) {
    testing::TempDir dir;
    const std::string path = dir / "settings.conf";
    auto openFile = [&path] {
        return std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
    };
    // What an older version wrote: the password in the file.
    const ForwardingSettings chosen = ForwardingTo("https://me:secret@server.example/t");
    WriteForwardingSettings(*openFile(), chosen);

    ForwardingSettingsStore firstRun(openFile, std::make_unique<KeychainSecretStore>());
    const testing::LoadAnswer moved = testing::Load(firstRun);
    EXPECT_EQ(moved.settings, chosen);
    EXPECT_EQ(moved.note, QString());
    EXPECT_EQ(testing::ReadText(path).find("secret"), std::string::npos) << testing::ReadText(path);

    ForwardingSettingsStore nextRun(openFile, std::make_unique<KeychainSecretStore>());
    EXPECT_EQ(testing::Load(nextRun).settings, chosen);
    const ForwardingSettings changed = ForwardingTo("https://me:changed@server.example/t");
    EXPECT_EQ(testing::Save(nextRun, changed), QString());
    EXPECT_EQ(testing::ReadText(path).find("changed"), std::string::npos);

    ForwardingSettingsStore third(openFile, std::make_unique<KeychainSecretStore>());
    EXPECT_EQ(testing::Load(third).settings, changed);
    EXPECT_EQ(third.KeychainNote(), QString());
}

// ctest runs this with a session bus address that leads nowhere.
TEST(KeychainWithoutService, SaysSoWithTheReason) {
    if (qgetenv("TARVOLIN_TEST_NO_KEYRING") != "1") {
        GTEST_SKIP() << "needs a session bus address that leads nowhere (set by ctest)";
    }
    KeychainSecretStore keychain;
    const SecretAnswer written = Write(keychain, "forwarding/https://server.example/t", "pw");
    EXPECT_EQ(written.kind, SecretAnswer::Kind::NoService);
    EXPECT_FALSE(written.reason.isEmpty());
    const SecretAnswer read = Read(keychain, "forwarding/https://server.example/t");
    EXPECT_EQ(read.kind, SecretAnswer::Kind::NoService);
    EXPECT_EQ(read.secret, QString());
}

} // namespace
} // namespace tarvolin
