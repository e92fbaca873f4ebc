/*
 * Fills a licence from the child elements of an XML node, through a table that pairs each element
 * name with a setter.
 */
#include "webservices/echonest/ENLicense.h"

#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

ENLicense::ENLicense(const LMXMLNode& element)
{
    // Being static, the table is built once, on first use, and shared by later licences.
    static const LMXMLRecordReader<ENLicense> reader{
        {"attribution-url", &ENLicense::setUrlOfAttribution},
        {"attribution", &ENLicense::setAttribution},
        {"type", &ENLicense::setType},
        {"url", &ENLicense::setUrl},
        {"version", &ENLicense::setVersion},
    };
    reader.read(*this, element);
}

std::shared_ptr<ENLicense> ENLicense::licenseWithXMLNode(const LMXMLNode& element)
{
    return std::make_shared<ENLicense>(element);
}

} // namespace lumora
