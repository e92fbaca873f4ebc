#pragma once

#include "webservices/echonest/ENLicense.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace lumora {

// An artist's biography from one source site, with its licence. The text's format is worked
// out from the site (and, for unknown sites, from the text) the first time it is asked for.
class ENBiography {
public:
    enum Format : int {
        FormatNotDetected = 0,
        FormatUndetermined = 1,
        FormatBlankLineParagraphs = 2,
        FormatDoubleSpaceParagraphs = 3,
        FormatHTML = 4,
        FormatWikipedia = 5,
    };

    static constexpr unsigned DefaultHTMLMaxLength = 20000;

    ENBiography() = default;
    ENBiography(const ENBiography&) = delete;
    ENBiography& operator=(const ENBiography&) = delete;

    const QString& site() const { return site_; }
    void setSite(const QString& site) { site_ = site; }
    const QString& text() const { return text_; }
    // A different text is detected afresh on the next read of format().
    void setText(const QString& text);
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    bool truncated() const { return truncated_; }
    void setTruncated(bool truncated) { truncated_ = truncated; }
    const ENLicensePtr& license() const { return license_; }
    void setLicense(ENLicensePtr license) { license_ = std::move(license); }

    // One of the codes 1 to 5; never FormatNotDetected.
    int format() const;
    int detectFormat() const;

    // The text as HTML, cut after at most maxLength UTF-16 code units of body (0: no limit)
    // followed by the licence's credit line when it names whom to credit.
    QString textAsHTMLWithMaxLength(unsigned maxLength) const;
    QString textAsHTML() const { return textAsHTMLWithMaxLength(DefaultHTMLMaxLength); }

private:
    QString site_;
    QString text_;
    QString url_;
    bool truncated_ = false;
    ENLicensePtr license_;
    mutable int format_ = FormatNotDetected;
};

using ENBiographyPtr = std::shared_ptr<ENBiography>;
using ENBiographyList = QList<ENBiographyPtr>;

} // namespace lumora

Q_DECLARE_METATYPE(lumora::ENBiographyPtr)
Q_DECLARE_METATYPE(lumora::ENBiographyList)
