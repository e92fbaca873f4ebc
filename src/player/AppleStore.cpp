/*
 * Holds the table of store countries and finds the one in use. currentStore() asks countryCode()
 * for the stored or locale-derived code, looks it up with findStoreByCode(), and falls back to
 * "us". A store keeps its affiliate values in one of two forms, the text itself or the names of
 * build settings; the getters prefer the setting names, and the setters clear them so that the
 * given text counts. The table is built once, and its stores are shared pointers to changeable
 * objects, so a setter called on one is seen by everyone who uses the list.
 */
#include "player/AppleStore.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"

#include <QLocale>

namespace lumora {

// Builds the table; a friend, so that rows can name the settings their affiliate values come
// from.
class AppleStoreTable {
public:
    static QList<AppleStorePtr> build();

private:
    // Takes the code first, as the rows read best that way, while the constructor wants the name
    // first. The affiliate texts stay null, so links of such a country are neither wrapped nor
    // given a suffix.
    static AppleStorePtr plain(const char* code, const char* name, const char* number)
    {
        return std::make_shared<AppleStore>(QString::fromUtf8(name), QString::fromLatin1(code), QString::fromLatin1(number),
                                            QString(), QString(), false, false);
    }

    // Starts from a plain row and fills in private fields, which needs the friendship. It stores
    // the names of the settings and not their values, so a setting changed after the table was
    // built still takes effect. An empty linkSetting or suffix list leaves the matching getter on
    // its null text.
    static AppleStorePtr wrapped(const char* code, const char* name, const char* number, const QString& linkSetting,
                                 QStringList suffixSettings, bool doubleEncode, bool music)
    {
        AppleStorePtr store = plain(code, name, number);
        store->affiliateLinkSetting_ = linkSetting;
        store->linkSuffixSettings_ = std::move(suffixSettings);
        store->doubleEncode_ = doubleEncode;
        store->musicAvailable_ = music;
        return store;
    }
};

QList<AppleStorePtr> AppleStoreTable::build()
{
    using namespace settings;
    // The order of the rows is the order of allStores(). A wrapped row need not use every part:
    // "jp" has no link and no suffix and only sets the music flag, "gb" has two suffix settings
    // but no link, and "ch" has both link and suffix with the music flag off. Only "ca" and "us"
    // ask for double encoding.
    QList<AppleStorePtr> stores{
        plain("ar", "Argentina", "143505"),
        wrapped("au", "Australia", "143460", AffiliateLinkAu, {AffiliateSuffixAu}, false, true),
        plain("at", "Austria", "143445"),
        plain("be", "Belgium", "143446"),
        plain("br", "Brazil", "143503"),
        wrapped("ca", "Canada", "143455", AffiliateLinkCa, {AffiliateSuffixCa}, true, true),
        plain("cl", "Chile", "143483"),
        plain("cn", "China", "143465"),
        plain("co", "Colombia", "143501"),
        plain("cr", "CostaRica", "143495"),
        plain("hr", "Croatia", "143494"),
        plain("cz", "Czech Republic", "143489"),
        plain("dk", "Denmark", "143458"),
        plain("do", "Dominican Rep.", "143508"),
        plain("ec", "Ecuador", "143509"),
        plain("eg", "Egypt", "143516"),
        plain("sv", "El Salvador", "143506"),
        plain("ee", "Estonia", "143518"),
        plain("fi", "Finland", "143447"),
        wrapped("fr", "France", "143442", AffiliateLinkFr, {AffiliateSuffixFr}, false, true),
        wrapped("de", "Germany", "143443", AffiliateLinkDe, {AffiliateSuffixDe}, false, true),
        plain("gr", "Greece", "143448"),
        plain("gt", "Guatemala", "143504"),
        plain("hn", "Honduras", "143510"),
        plain("hk", "HongKong", "143463"),
        plain("hu", "Hungary", "143482"),
        plain("in", "India", "143467"),
        plain("id", "Indonesia", "143476"),
        plain("ie", "Ireland", "143449"),
        plain("il", "Israel", "143491"),
        plain("it", "Italy", "143450"),
        plain("jm", "Jamaica", "143511"),
        wrapped("jp", "Japan", "143462", QString(), {}, false, true),
        plain("kz", "Kazakstan", "143517"),
        plain("kr", "Korea, Republic Of", "143466"),
        plain("kw", "Kuwait", "143493"),
        plain("lv", "Latvia", "143519"),
        plain("lb", "Lebanon", "143497"),
        plain("lt", "Lithuania", "143520"),
        plain("lu", "Luxembourg", "143451"),
        plain("mo", "Macau", "143515"),
        plain("my", "Malaysia", "143473"),
        plain("mt", "Malta", "143521"),
        plain("mx", "Mexico", "143468"),
        plain("md", "Moldova, Republic Of", "143523"),
        plain("nl", "Netherlands", "143452"),
        plain("nz", "New Zealand", "143461"),
        plain("ni", "Nicaragua", "143512"),
        plain("no", "Norway", "143457"),
        plain("pk", "Pakistan", "143477"),
        plain("pa", "Panama", "143485"),
        plain("py", "Paraguay", "143513"),
        plain("pe", "Peru", "143507"),
        plain("ph", "Philippines", "143474"),
        plain("pl", "Poland", "143478"),
        plain("pt", "Portugal", "143453"),
        plain("qa", "Qatar", "143498"),
        plain("ro", "Romania", "143487"),
        plain("ru", "Russia", "143469"),
        plain("sa", "Saudi Arabia", "143479"),
        plain("sg", "Singapore", "143464"),
        plain("sk", "Slovakia", "143496"),
        plain("si", "Slovenia", "143499"),
        plain("za", "South Africa", "143472"),
        plain("es", "Spain", "143454"),
        plain("lk", "Sri Lanka", "143486"),
        plain("se", "Sweden", "143456"),
        wrapped("ch", "Switzerland", "143459", AffiliateLinkCh, {AffiliateSuffixCh}, false, false),
        plain("tw", "Taiwan", "143470"),
        plain("th", "Thailand", "143475"),
        plain("tr", "Turkey", "143480"),
        plain("ae", "United Arab Emirates", "143481"),
        wrapped("gb", "United Kingdom", "143444", QString(), {AffiliateSuffixGb, AffiliateGbUserId}, false, true),
        wrapped("us", "United States", "143441", AffiliateLinkUs, {AffiliateSuffixUs}, true, true),
        plain("uy", "Uruguay", "143514"),
        plain("ve", "Venezuela", "143502"),
        plain("vn", "Vietnam", "143471"),
    };
    return stores;
}

AppleStore::AppleStore(QString name, QString code, QString number, QString affiliateLink, QString linkSuffix,
                       bool doubleEncode, bool musicAvailable)
    : name_(std::move(name))
    , code_(std::move(code))
    , number_(std::move(number))
    , affiliateLink_(std::move(affiliateLink))
    , linkSuffix_(std::move(linkSuffix))
    , doubleEncode_(doubleEncode)
    , musicAvailable_(musicAvailable)
{
}

AppleStorePtr AppleStore::storeWithName(const QString& name, const QString& code, const QString& number,
                                        const QString& affiliateLink, const QString& linkSuffix, bool doubleEncode, bool music)
{
    return std::make_shared<AppleStore>(name, code, number, affiliateLink, linkSuffix, doubleEncode, music);
}

QString AppleStore::affiliateLink() const
{
    if (affiliateLinkSetting_.isEmpty()) {
        return affiliateLink_;
    }
    const QString value = BuildSettings::value(affiliateLinkSetting_);
    // A setting that is empty gives a null string, the same answer as for a country without a
    // link.
    return value.isEmpty() ? QString() : value;
}

void AppleStore::setAffiliateLink(const QString& link)
{
    // Without this the getter would go on reading the build setting and ignore the new link.
    affiliateLinkSetting_.clear();
    affiliateLink_ = link;
}

QString AppleStore::linkSuffix() const
{
    if (linkSuffixSettings_.isEmpty()) {
        return linkSuffix_;
    }
    QString value;
    // The parts are joined in list order with nothing between them: for "gb" the value of
    // AffiliateSuffixGb is followed directly by that of AffiliateGbUserId.
    for (const QString& key : linkSuffixSettings_) {
        value += BuildSettings::value(key);
    }
    return value.isEmpty() ? QString() : value;
}

void AppleStore::setLinkSuffix(const QString& suffix)
{
    // The setting names take precedence in linkSuffix(), so they must go before the given text can
    // count.
    linkSuffixSettings_.clear();
    linkSuffix_ = suffix;
}

const QList<AppleStorePtr>& AppleStore::allStores()
{
    // Built at the first call; C++ runs the initialiser of a local static once even when threads
    // arrive together.
    static const QList<AppleStorePtr> stores = AppleStoreTable::build();
    return stores;
}

QString AppleStore::countryCode()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Any stored value wins, even an empty one or a code that the table lacks; the locale is asked
    // only when the key is absent.
    if (defaults.contains(StoreDefaultsKey)) {
        return defaults.stringForKey(StoreDefaultsKey);
    }
    const QLocale locale;
    // The table's codes are lower case while Qt's are upper case: a de_AT locale gives "AT",
    // stored as "at". The code is not checked against the table, so an Icelandic locale stores
    // "is", and currentStore() then falls back to "us".
    const QString code = locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory()).toLower();
    if (code.isEmpty()) {
        defaults.removeObjectForKey(StoreDefaultsKey);
        return {};
    }
    defaults.setString(code, StoreDefaultsKey);
    return code;
}

AppleStorePtr AppleStore::findStoreByCode(const QString& code)
{
    if (code.isNull()) {
        return nullptr;
    }
    for (const AppleStorePtr& store : allStores()) {
        // The comparison is case-sensitive, so "US" finds nothing. An unknown code gives a null
        // pointer, which callers have to test for.
        if (store->code() == code) {
            return store;
        }
    }
    return nullptr;
}

AppleStorePtr AppleStore::currentStore()
{
    if (AppleStorePtr store = findStoreByCode(countryCode())) {
        return store;
    }
    return findStoreByCode(QStringLiteral("us"));
}

} // namespace lumora
