/*
 * Fills a licence from the element children of an XML node, matched by name; other children are
 * skipped, and a repeated one overwrites the earlier value.
 */
#include "webservices/ENLicense.h"

#include "webservices/ENXML.h"

namespace lumora {

ENLicense::ENLicense(const _xmlNode* element)
{
    for (const _xmlNode* child : ENXML::elementChildren(element)) {
        const QString name = ENXML::name(child);
        if (name == QLatin1String("attribution-url")) {
            urlOfAttribution_ = ENXML::stringValue(child);
        } else if (name == QLatin1String("attribution")) {
            attribution_ = ENXML::stringValue(child);
        } else if (name == QLatin1String("type")) {
            type_ = ENXML::stringValue(child);
        } else if (name == QLatin1String("url")) {
            url_ = ENXML::stringValue(child);
        } else if (name == QLatin1String("version")) {
            version_ = ENXML::stringValue(child);
        }
    }
}

// A null element still gives a licence object, with no field assigned, because elementChildren()
// returns an empty list for it.
std::shared_ptr<ENLicense> ENLicense::licenseWithXMLNode(const _xmlNode* element)
{
    return std::make_shared<ENLicense>(element);
}

} // namespace lumora
