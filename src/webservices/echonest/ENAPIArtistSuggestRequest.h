#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArtist.h"

namespace lumora {

// artist/suggest: the artists a partly typed name may stand for (identifier and name) under
// "artists", kept in suggestions() as well.
class ENAPIArtistSuggestRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistSuggestRequestFinished"); }

    // An artist element's identifier and name; both scores stay 0.
    static QVariant readArtistNameAndIdentifier(const LMXMLNode& node);

    const ENArtistList& suggestions() const { return suggestions_; }
    // Nothing sets it; kept for callers that look.
    const QString& query() const { return query_; }
    void setQuery(const QString& query) { query_ = query; }

private:
    ENArtistList suggestions_;
    QString query_;
};

} // namespace lumora
