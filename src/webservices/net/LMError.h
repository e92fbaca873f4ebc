#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace lumora {

// Codes of the URL-loading error domain that requests report (the HTTP status itself is used
// as the code when a server answers 400 or more).
enum LMURLErrorCode : int {
    LMURLErrorUnknown = -1,
    LMURLErrorCancelled = -999,
    LMURLErrorBadURL = -1000,
    LMURLErrorTimedOut = -1001,
    LMURLErrorUnsupportedURL = -1002,
    LMURLErrorCannotFindHost = -1003,
    LMURLErrorCannotConnectToHost = -1004,
    LMURLErrorNetworkConnectionLost = -1005,
    LMURLErrorNotConnectedToInternet = -1009,
    LMURLErrorBadServerResponse = -1011,
    LMURLErrorCannotDecodeContentData = -1016,
    LMURLErrorCannotParseResponse = -1017,
    LMURLErrorSecureConnectionFailed = -1200,
    LMURLErrorDataLengthExceedsMaximum = -1103,
};

// An error as requests keep it: a domain, a code, a description fit for the log (never a
// URL's query: descriptions that come from Qt are cleaned of URLs) and, for errors a service
// described itself, what it said under the keys its client names.
class LMError {
public:
    static inline const QString URLErrorDomain = QStringLiteral("LMURLErrorDomain");
    static inline const QString XMLErrorDomain = QStringLiteral("LMXMLErrorDomain");

    LMError() = default;
    LMError(QString domain, int code, QString localizedDescription);

    static LMError urlError(int code, QString localizedDescription);

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    const QString& localizedDescription() const { return description_; }
    const QVariantMap& userInfo() const { return userInfo_; }
    void setUserInfo(QVariantMap userInfo) { userInfo_ = std::move(userInfo); }

    // Replaces every URL in the text by the URL without its query, user info and fragment.
    static QString withoutURLQueries(const QString& text);

    bool operator==(const LMError& other) const = default;

private:
    QString domain_;
    int code_ = 0;
    QString description_;
    QVariantMap userInfo_;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::LMError)
