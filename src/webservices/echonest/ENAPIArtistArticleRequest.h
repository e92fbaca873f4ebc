#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArticle.h"

namespace lumora {

// artist/blogs and artist/news: ENArticle records read from "//<collection>/<item>", stored
// under the result key (the collection tag unless set) and announced under the name set.
class ENAPIArtistArticleRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return notificationName_; }

    static QVariant readArticle(const LMXMLNode& node);

    const QString& collectionXMLTagName() const { return collectionXMLTagName_; }
    void setCollectionXMLTagName(const QString& name) { collectionXMLTagName_ = name; }
    const QString& itemXMLTagName() const { return itemXMLTagName_; }
    void setItemXMLTagName(const QString& name) { itemXMLTagName_ = name; }
    void setNotificationName(const QString& name) { notificationName_ = name; }
    QString resultKey() const { return resultKey_.isEmpty() ? collectionXMLTagName_ : resultKey_; }
    void setResultKey(const QString& key) { resultKey_ = key; }

private:
    QString collectionXMLTagName_;
    QString itemXMLTagName_;
    QString notificationName_;
    QString resultKey_;
};

} // namespace lumora
