/*
 * Maps a locale name to the decimal separator its users expect, either ',' or '.'. The name is cut
 * before any codeset or modifier, then split at '_' or '-' into a language, an optional
 * four-letter script and a territory. The language is lowercased and old codes are renamed. A rule
 * for the exact language_TERRITORY pair wins; otherwise the comma list decides, and a language
 * found in neither gets '.'.
 */
#include "platform/decimal_separator.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace tarvolin {
namespace {

// The languages whose usual decimal separator is a comma (ISO 639 codes, as Qt's locale data
// has them); every other language uses a point, or a non-ASCII sign that becomes a point.
constexpr std::string_view kCommaLanguages[] = {
    "af",  "agq", "ast", "az",  "bas", "be",  "bg",  "br",  "bs",  "ca",  "cs", "da",  "de",
    "dsb", "dua", "dyo", "el",  "eo",  "es",  "et",  "eu",  "ewo", "ff",  "fi", "fo",  "fr",
    "fur", "fy",  "gl",  "hr",  "hsb", "hu",  "hy",  "ia",  "id",  "is",  "it", "jgo", "jv",
    "ka",  "kab", "kea", "kgp", "kk",  "kkj", "kl",  "km",  "ksf", "ksh", "ku", "ky",  "lb",
    "ln",  "lo",  "lt",  "lu",  "lv",  "mgh", "mk",  "mua", "nb",  "nds", "nl", "nmg", "nn",
    "nnh", "os",  "pl",  "pt",  "rn",  "ro",  "ru",  "rw",  "sah", "sc",  "se", "seh", "sg",
    "shi", "sk",  "sl",  "smn", "sq",  "sr",  "su",  "sv",  "tg",  "tk",  "tr", "tt",  "tzm",
    "uk",  "uz",  "vi",  "wae", "wo",  "yav", "yrl", "zgh",
};

// One exception, matched against the whole lowercase-language, uppercase-territory string that
// LocaleNameDecimalSeparator builds.
struct TerritoryRule {
    std::string_view locale; // language_TERRITORY
    char separator;
};

// Territories that use the other separator than their language mostly does.
constexpr TerritoryRule kTerritoryRules[] = {
    {"ar_DZ", ','}, {"ar_LY", ','}, {"ar_MA", ','}, {"ar_TN", ','},  {"en_AT", ','}, {"en_BE", ','},
    {"en_DE", ','}, {"en_DK", ','}, {"en_FI", ','}, {"en_NL", ','},  {"en_SE", ','}, {"en_SI", ','},
    {"en_ZA", ','}, {"ms_BN", ','}, {"ms_ID", ','}, {"qu_BO", ','},  {"sw_CD", ','}, {"az_IR", '.'},
    {"de_CH", '.'}, {"de_LI", '.'}, {"it_CH", '.'}, {"es_419", '.'}, {"es_BR", '.'}, {"es_BZ", '.'},
    {"es_CU", '.'}, {"es_DO", '.'}, {"es_GT", '.'}, {"es_HN", '.'},  {"es_MX", '.'}, {"es_NI", '.'},
    {"es_PA", '.'}, {"es_PE", '.'}, {"es_PR", '.'}, {"es_SV", '.'},  {"es_US", '.'}, {"uz_AF", '.'},
};

// Old codes that still name a language.
struct LanguageAlias {
    std::string_view old;
    std::string_view current;
};
constexpr LanguageAlias kLanguageAliases[] = {{"no", "nb"}, {"in", "id"}, {"sh", "sr"}};

// Each byte goes through unsigned char, because the <cctype> functions take only values an
// unsigned char can hold (or EOF), and a negative char would fall outside that.
std::string Cased(std::string_view text, int (*change)(int)) {
    std::string cased(text);
    std::transform(cased.begin(), cased.end(), cased.begin(),
                   [change](unsigned char c) { return static_cast<char>(change(c)); });
    return cased;
}

// Returns the text before the first '_' or '-' and moves rest past that separator, or empties rest
// when there is none. For example, "pt-BR" gives "pt" and leaves "BR"; a second call gives "BR"
// and leaves "". An empty rest gives an empty part.
std::string_view NextPart(std::string_view& rest) {
    const auto end = rest.find_first_of("_-");
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

} // namespace

// An empty or bare name such as "C" gives '.', since "c" is in neither table.
char LocaleNameDecimalSeparator(std::string_view name) {
    // language[_Script][_TERRITORY][.codeset][@modifier]
    std::string_view rest = name.substr(0, name.find_first_of(".@"));
    std::string language = Cased(NextPart(rest), std::tolower);
    std::string_view territory = NextPart(rest);
    // A four-letter part counts as a script only when another part follows it. "sr_Latn_RS" gives
    // territory "RS". "sr_Latn" keeps "Latn", which builds "sr_LATN"; that matches no rule, so the
    // language list decides.
    if (territory.size() == 4 && !rest.empty()) {
        territory = NextPart(rest); // after the script
    }
    // Renaming comes before the pair is built, so "no_NO" is looked up as "nb_NO" and then found
    // as "nb" in the comma list, giving ','.
    for (const LanguageAlias& alias : kLanguageAliases) {
        if (language == alias.old) {
            language = alias.current;
        }
    }
    // Uppercasing lets "de_ch" match "de_CH" and give '.'. A name without a territory builds
    // "de_", which matches no rule.
    const std::string locale = language + "_" + Cased(territory, std::toupper);
    for (const TerritoryRule& rule : kTerritoryRules) {
        if (locale == rule.locale) {
            return rule.separator;
        }
    }
    // A linear search of the comma list: "fr_FR" finds no rule, finds "fr" here and gives ','.
    return std::find(std::begin(kCommaLanguages), std::end(kCommaLanguages), language) !=
                   std::end(kCommaLanguages)
               ? ','
               : '.';
}

} // namespace tarvolin
