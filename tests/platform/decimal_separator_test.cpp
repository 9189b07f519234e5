// The decimal separator comes from the locale the environment names, whether or not that locale
// is installed, and agrees with Qt's locale data, which the window showed before.
#include "platform/decimal_separator.h"

#include <QLocale>

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tarvolin {
namespace {

struct NameCase {
    const char* name;
    char separator;
};

TEST(DecimalSeparator, OfLocaleNames) {
    const NameCase cases[] = {
        {"de_DE.UTF-8", ','},
        {"de", ','},
        {"de_AT", ','},
        {"de_CH.UTF-8", '.'},
        {"de_LI", '.'},
        {"fr", ','},
        {"fr_CH", ','},
        {"it_IT", ','},
        {"it_CH", '.'},
        {"es_ES", ','},
        {"es_MX", '.'},
        {"es_419", '.'},
        {"es-AR", ','},
        {"nl_BE", ','},
        {"ru_RU.KOI8-R", ','},
        {"pl_PL", ','},
        {"pt_BR", ','},
        {"sv_SE", ','},
        {"fi_FI", ','},
        {"da_DK", ','},
        {"nb_NO", ','},
        {"no_NO", ','},
        {"cs_CZ", ','},
        {"tr_TR", ','},
        {"en_US.UTF-8", '.'},
        {"en_GB", '.'},
        {"en_ZA", ','},
        {"en_DE", ','},
        {"en_IN", '.'},
        {"en", '.'},
        {"C", '.'},
        {"C.UTF-8", '.'},
        {"POSIX", '.'},
        {"ja_JP.eucJP", '.'},
        {"zh_CN", '.'},
        {"zh_Hant_TW", '.'},
        {"ar_EG", '.'},
        {"ar_MA", ','},
        {"sr_RS@latin", ','},
        {"de_DE.UTF-8@euro", ','},
        {"DE_de", ','},
        {"de_Latn_CH", '.'},
        {"", '.'},
        {"_DE", '.'},
        {"xx_YY", '.'},
        {"german", '.'},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(LocaleNameDecimalSeparator(c.name), c.separator) << c.name;
    }
}

// Every locale name Qt knows, and every language code alone, gives what QLocale gives for it.
TEST(DecimalSeparator, AgreesWithQtForEveryLocaleItKnows) {
    const auto qtSeparator = [](const QString& name) {
        const QString point = QLocale(name).decimalPoint();
        return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode())
                                                             : '.';
    };
    int checked = 0;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const QString language = locale.name().section('_', 0, 0);
        for (const QString& name : {locale.name(), language}) {
            EXPECT_EQ(LocaleNameDecimalSeparator(name.toStdString()), qtSeparator(name))
                << name.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

// Sets the locale variables for a test and restores them after it.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (const char* value = std::getenv(kNames[i])) {
                saved_[i] = value;
            }
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    static void Set(const char* name, const char* value) {
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }

    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};

  private:
    std::optional<std::string> saved_[3];
};

TEST(DecimalSeparator, TheFirstLocaleVariableSetDecides) {
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        char separator;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "en_US", "en_US", ','},
        {"C", "de_DE", "de_DE", '.'},
        {"", "fr_FR", "en_US", ','},
        {nullptr, "C", "de_DE", '.'},
        {nullptr, "", "de_CH", '.'},
        {nullptr, nullptr, "ru_RU", ','},
        {"", "", "", '.'},
        {nullptr, nullptr, nullptr, '.'},
    };
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        LocaleEnvironment::Set("LC_ALL", c.lcAll);
        LocaleEnvironment::Set("LC_NUMERIC", c.lcNumeric);
        LocaleEnvironment::Set("LANG", c.lang);
        EXPECT_EQ(SystemDecimalSeparator(), c.separator)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
} // namespace tarvolin
