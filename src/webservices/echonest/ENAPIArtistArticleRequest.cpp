#include "webservices/echonest/ENAPIArtistArticleRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"

namespace lumora {

QVariant ENAPIArtistArticleRequest::readArticle(const LMXMLNode& node)
{
    auto article = std::make_shared<ENArticle>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("id")) {
            article->setIdentifier(child.stringValue());
        } else if (name == QLatin1String("name")) {
            article->setName(child.stringValue());
        } else if (name == QLatin1String("summary")) {
            article->setSummary(child.stringValue());
        } else if (name == QLatin1String("url")) {
            article->setUrl(child.stringValue());
        } else if (name == QLatin1String("date_posted")) {
            article->setDatePosted(dateWithISO8601CombinedFormat(child.stringValue()));
        } else if (name == QLatin1String("date_found")) {
            article->setDateFound(dateWithISO8601CombinedFormat(child.stringValue()));
        }
    }
    return QVariant::fromValue(article);
}

bool ENAPIArtistArticleRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArticle>(QStringLiteral("//%1/%2").arg(collectionXMLTagName_, itemXMLTagName_), &readArticle,
                                           resultKey());
}

} // namespace lumora
