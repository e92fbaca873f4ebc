#include "webservices/echonest/ENLicense.h"

namespace lumora {

ENLicense::ENLicense(const LMXMLNode& element)
{
    for (const LMXMLNode& child : element.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("attribution-url")) {
            urlOfAttribution_ = child.stringValue();
        } else if (name == QLatin1String("attribution")) {
            attribution_ = child.stringValue();
        } else if (name == QLatin1String("type")) {
            type_ = child.stringValue();
        } else if (name == QLatin1String("url")) {
            url_ = child.stringValue();
        } else if (name == QLatin1String("version")) {
            version_ = child.stringValue();
        }
    }
}

std::shared_ptr<ENLicense> ENLicense::licenseWithXMLNode(const LMXMLNode& element)
{
    return std::make_shared<ENLicense>(element);
}

} // namespace lumora
