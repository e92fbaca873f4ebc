/*
 * Turns the article elements of a reply into ENArticle records. The path is put together from two
 * tag names held by the request, so both have to be set before parse() runs.
 */
#include "webservices/echonest/ENAPIArtistArticleRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

QVariant ENAPIArtistArticleRequest::readArticle(const LMXMLNode& node)
{
    // Being static, the table is built on the first call and serves the later ones.
    static const LMXMLRecordReader<ENArticle> reader{
        {"id", &ENArticle::setIdentifier},
        {"name", &ENArticle::setName},
        {"summary", &ENArticle::setSummary},
        {"url", &ENArticle::setUrl},
        {"date_posted", &ENArticle::setDatePosted, &dateWithISO8601CombinedFormat},
        {"date_found", &ENArticle::setDateFound, &dateWithISO8601CombinedFormat},
    };
    auto article = std::make_shared<ENArticle>();
    reader.read(*article, node);
    return QVariant::fromValue(article);
}

bool ENAPIArtistArticleRequest::parse()
{
    // With the tags "blogs" and "blog" the path becomes "//blogs/blog".
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArticle>(QStringLiteral("//%1/%2").arg(collectionXMLTagName_, itemXMLTagName_), &readArticle,
                                           resultKey());
}

} // namespace lumora
