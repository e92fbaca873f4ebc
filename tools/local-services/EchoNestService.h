#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QXmlStreamWriter;

namespace lumora::services {

// The music-metadata service's API v4 artist methods over the sample catalogue, in its XML
// reply form: "/api/v4/artist/<method>?api_key=...&format=xml&...". Replies are pretty-printed
// and gzipped for clients that accept it; a wrong key or a missing parameter gives a reply
// whose status message is not "Success".
class EchoNestService : public LocalService {
public:
    EchoNestService(std::shared_ptr<const SampleCatalogue> catalogue, QString apiKey);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    const QString& apiKey() const { return apiKey_; }

    // The query's parameters in order, percent-decoded, repeated keys kept.
    using Parameters = QList<QPair<QString, QString>>;
    static Parameters parameters(const QByteArray& rawQuery);

private:
    struct Call;
    using Body = std::function<void(QXmlStreamWriter&)>;
    using Method = http::HttpResponse (EchoNestService::*)(const Call&);

    http::HttpResponse suggest(const Call& call);
    http::HttpResponse similar(const Call& call);
    http::HttpResponse search(const Call& call);
    http::HttpResponse topHottt(const Call& call);
    http::HttpResponse images(const Call& call);
    http::HttpResponse biographies(const Call& call);
    http::HttpResponse blogs(const Call& call);
    http::HttpResponse reviews(const Call& call);
    http::HttpResponse urls(const Call& call);

    const SampleArtist* artistFor(const Call& call, http::HttpResponse& failure) const;
    static http::HttpResponse reply(int code, const QString& message, const Body& body = {});
    static void writeArtists(QXmlStreamWriter& xml, const QList<const SampleArtist*>& artists, const Call& call);

    std::shared_ptr<const SampleCatalogue> catalogue_;
    QString apiKey_;
};

} // namespace lumora::services
