#pragma once

#include "webservices/api/LMXMLNode.h"

#include <QString>

#include <memory>

namespace lumora {

// The licence under which a biography's text may be shown, with whom to credit.
class ENLicense {
public:
    ENLicense() = default;
    // Reads the "license" element of a reply: "attribution-url" gives urlOfAttribution;
    // "attribution", "type", "url" and "version" their own fields; other children are ignored.
    explicit ENLicense(const LMXMLNode& element);
    static std::shared_ptr<ENLicense> licenseWithXMLNode(const LMXMLNode& element);

    const QString& type() const { return type_; }
    void setType(const QString& type) { type_ = type; }
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    const QString& version() const { return version_; }
    void setVersion(const QString& version) { version_ = version; }
    const QString& attribution() const { return attribution_; }
    void setAttribution(const QString& attribution) { attribution_ = attribution; }
    const QString& urlOfAttribution() const { return urlOfAttribution_; }
    void setUrlOfAttribution(const QString& urlOfAttribution) { urlOfAttribution_ = urlOfAttribution; }

private:
    QString type_;
    QString url_;
    QString version_;
    QString attribution_;
    QString urlOfAttribution_;
};

using ENLicensePtr = std::shared_ptr<ENLicense>;

} // namespace lumora
