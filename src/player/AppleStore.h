#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <memory>

namespace lumora {

class AppleStore;
using AppleStorePtr = std::shared_ptr<AppleStore>;

// One country of the music store: its name, its two-letter code (the searches' "country" and
// the stored choice), its storefront number, and how store links opened there are wrapped in an
// affiliate network's click address. The class side holds the fixed table of 77 countries and
// the listener's choice, stored under "itunes_store".
class AppleStore {
public:
    // The user default that holds the chosen country code.
    static inline const QString StoreDefaultsKey = QStringLiteral("itunes_store");

    AppleStore(QString name, QString code, QString number, QString affiliateLink, QString linkSuffix, bool doubleEncode,
               bool musicAvailable);

    static AppleStorePtr storeWithName(const QString& name, const QString& code, const QString& number,
                                       const QString& affiliateLink, const QString& linkSuffix, bool doubleEncode,
                                       bool music = false);

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QString& code() const { return code_; }
    void setCode(const QString& code) { code_ = code; }
    const QString& number() const { return number_; }
    void setNumber(const QString& number) { number_ = number; }
    // A format with exactly one %@ where the encoded store link goes; null when links of this
    // country are not wrapped.
    QString affiliateLink() const;
    void setAffiliateLink(const QString& link);
    // Text appended to a store link before it is encoded; null when there is none.
    QString linkSuffix() const;
    void setLinkSuffix(const QString& suffix);
    bool doubleEncode() const { return doubleEncode_; }
    void setDoubleEncode(bool doubleEncode) { doubleEncode_ = doubleEncode; }
    // Previews are known to play in this country's store.
    bool musicAvailable() const { return musicAvailable_; }
    void setMusicAvailable(bool available) { musicAvailable_ = available; }

    // The 77 countries in the order of their English names; the same list at every call.
    static const QList<AppleStorePtr>& allStores();
    // The stored choice; without one, the locale's country, stored for next time (none when
    // the locale names no country).
    static QString countryCode();
    static AppleStorePtr findStoreByCode(const QString& code);
    // The chosen country's store, or the United States store when the choice is not in the
    // table. Read anew at every call: a change in the preferences takes effect at once.
    static AppleStorePtr currentStore();

private:
    friend class AppleStoreTable;

    QString name_;
    QString code_;
    QString number_;
    QString affiliateLink_;
    QString linkSuffix_;
    // The table's affiliate values are build settings, read when asked for (tests and the
    // LUMORA_SETTINGS file may change them after the table was built).
    QString affiliateLinkSetting_;
    QStringList linkSuffixSettings_;
    bool doubleEncode_ = false;
    bool musicAvailable_ = false;
};

} // namespace lumora
