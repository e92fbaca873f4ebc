#pragma once

#include <QJsonObject>
#include <QString>

namespace lumora {

// Reading the fields of one result of the store's replies. A missing key and a JSON null are
// the same: absent.
class StoreResultFields {
public:
    // A string as it is; a number as its text (a whole number as its integer digits, never in
    // exponent form); absent, null and other kinds give a null string.
    static QString text(const QJsonObject& result, const QString& key);
    // The text, when it is an http or https address; otherwise null (addresses from replies
    // are fetched and opened only when they are web addresses).
    static QString webAddress(const QJsonObject& result, const QString& key);
    // A whole number, from a number or from a string of digits; the fallback otherwise.
    static int integer(const QJsonObject& result, const QString& key, int fallback = 0);
};

} // namespace lumora
