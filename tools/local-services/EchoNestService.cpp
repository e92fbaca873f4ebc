/*
 * Answers artist queries under /api/v4/ with XML built from the shared catalogue. handle() turns
 * the path and query into a Call, checks method, path, key and format in that order, and picks a
 * member function from a table. That function finds its data, through artistFor() when it concerns
 * one artist, and gives reply() a callback that writes the body inside the common envelope. Most
 * errors travel as a code in the XML with HTTP status 200; only a wrong HTTP method or an unknown
 * path changes the HTTP status as well.
 */
#include "local-services/EchoNestService.h"

#include "local-services/GzipEncoding.h"
#include "local-services/PictureHostService.h"
#include "platform/BuildSettingKeys.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace lumora::services {

namespace {

// The closing slash matters: handle() cuts the prefix off by its length and expects "artist/..."
// to follow, and settings() hands out the same text as the end of the base URL.
const QString apiPrefix = QStringLiteral("/api/v4/");
constexpr int DefaultResults = 15;
constexpr int MaxResults = 100;

// Converts to UTC first because the offset is appended as fixed text: 14:30 at two hours east of
// UTC becomes 12:30:00+0000. An invalid date would leave the offset alone.
QString isoDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("+0000");
}

} // namespace

// One parsed query, living on the stack of handle() while the chosen method runs. The body
// callbacks may hold it by reference because reply() runs them before it returns.
struct EchoNestService::Call {
    QString method;
    Parameters parameters;
    QString origin;

    // The first match wins. A missing key and a key with an empty value both give an empty string;
    // has() tells them apart.
    QString value(const QString& key) const
    {
        for (const auto& [name, value] : parameters) {
            if (name == key) {
                return value;
            }
        }
        return {};
    }
    // Collects every occurrence in query order, for parameters that may be repeated, such as
    // bucket and license.
    QStringList values(const QString& key) const
    {
        QStringList found;
        for (const auto& [name, value] : parameters) {
            if (name == key) {
                found.append(value);
            }
        }
        return found;
    }
    // True for a key that is present without a value, so "name=" passes the presence checks.
    bool has(const QString& key) const { return !values(key).isEmpty(); }
    // Missing or non-numeric input gives the fallback, and numbers are clamped: 500 becomes 100,
    // "abc" becomes 15. The lower bound is needed because the methods pass the result to mid(),
    // where -1 would mean the whole list.
    int results(int fallback = DefaultResults) const
    {
        bool ok = false;
        const int asked = value(QStringLiteral("results")).toInt(&ok);
        return ok ? std::clamp(asked, 0, MaxResults) : fallback;
    }
    // An empty path stays empty, so an absent link does not turn into the bare origin.
    QString absolute(const QString& path) const { return path.isEmpty() ? path : origin + path; }
};

EchoNestService::EchoNestService(std::shared_ptr<const SampleCatalogue> catalogue, QString apiKey)
    : catalogue_(std::move(catalogue))
    , apiKey_(std::move(apiKey))
{
}

// Claims everything under the prefix, including methods that do not exist, which handle() then
// answers with its own error. "/api/v4" without the closing slash is not claimed.
bool EchoNestService::handles(const http::HttpRequest& request) const
{
    return QString::fromLatin1(request.path()).startsWith(apiPrefix);
}

// Gives the client the address of this service together with the key that handle() compares
// against, so the two agree.
QMap<QString, QString> EchoNestService::settings(const QString& origin) const
{
    return {
        {settings::EchonestBaseUrl, origin + apiPrefix},
        {settings::EchonestApiKey, apiKey_},
    };
}

// Keeps order and duplicates, which values() relies on. Empty pieces, as in "a=1&&b=2", are
// skipped.
EchoNestService::Parameters EchoNestService::parameters(const QByteArray& rawQuery)
{
    Parameters found;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Only the first equals sign separates, so "a=b=c" gives the value "b=c", and a piece
        // without one becomes a key with an empty value.
        const qsizetype equals = pair.indexOf('=');
        // Plus signs must be replaced before percent-decoding; the other way round an encoded plus
        // would be lost. "a+b%2Bc" becomes "a b+c".
        const auto decode = [](QByteArray text) {
            text.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
        };
        found.append({decode(equals < 0 ? pair : pair.left(equals)), equals < 0 ? QString() : decode(pair.mid(equals + 1))});
    }
    return found;
}

// Expects a request that handles() has accepted, because the prefix is removed without being
// checked again.
http::HttpResponse EchoNestService::handle(const http::HttpRequest& request, const QString& origin)
{
    const QString path = QString::fromLatin1(request.path()).mid(apiPrefix.size());
    // "artist/similar" splits into two parts, and the second is the method name. value(1) gives an
    // empty string when there is no second part, and a trailing slash makes a third part, which is
    // refused below as unknown.
    const QStringList parts = path.split(QLatin1Char('/'));
    Call call{parts.value(1), parameters(request.rawQuery()), origin};

    http::HttpResponse response;
    // Built once, on the first request, and shared by later ones. A new method needs an entry here
    // to be reachable.
    static const QMap<QString, Method> methods = {
        {QStringLiteral("suggest"), &EchoNestService::suggest},
        {QStringLiteral("similar"), &EchoNestService::similar},
        {QStringLiteral("search"), &EchoNestService::search},
        {QStringLiteral("top_hottt"), &EchoNestService::topHottt},
        {QStringLiteral("images"), &EchoNestService::images},
        {QStringLiteral("biographies"), &EchoNestService::biographies},
        {QStringLiteral("blogs"), &EchoNestService::blogs},
        {QStringLiteral("reviews"), &EchoNestService::reviews},
        {QStringLiteral("urls"), &EchoNestService::urls},
    };
    const auto method = methods.constFind(call.method);
    // The first failing check decides the answer, so an unknown method with a wrong key is
    // reported as unknown. reply() makes a response with status 200, which is why the status is
    // set after it in the first two branches.
    if (request.method != "GET") {
        response = reply(4, QStringLiteral("Invalid parameter: only GET is served"));
        response.status = 405;
    } else if (parts.size() != 2 || parts.first() != QLatin1String("artist") || method == methods.constEnd()) {
        response = reply(3, QStringLiteral("Unknown method: %1").arg(path));
        response.status = 404;
    } else if (!call.has(QStringLiteral("api_key"))) {
        // A missing key and a wrong key share code 1 and differ only in the message.
        response = reply(1, QStringLiteral("Missing parameter: api_key"));
    } else if (call.value(QStringLiteral("api_key")) != apiKey_) {
        response = reply(1, QStringLiteral("Invalid key: Unknown"));
    } else if (call.has(QStringLiteral("format")) && call.value(QStringLiteral("format")) != QLatin1String("xml")) {
        // The format may be left out, but when given it must be exactly "xml".
        response = reply(4, QStringLiteral("Invalid parameter: format must be xml"));
    } else {
        // The iterator is known to be valid here because the end case was refused above. It yields
        // a pointer to a member function, which is then called on this object.
        response = (this->*(*method))(call);
    }
    // Comes last, when body and status are final, so that error replies pass through it too.
    GzipEncoding::encodeFor(request, response);
    return response;
}

// Writes the envelope that successes and errors share: a status block with code and message, then
// whatever the callback adds. Code 0 is used for success.
http::HttpResponse EchoNestService::reply(int code, const QString& message, const Body& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("response"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.2"));
    xml.writeStartElement(QStringLiteral("status"));
    xml.writeTextElement(QStringLiteral("version"), QStringLiteral("4.2"));
    xml.writeTextElement(QStringLiteral("code"), QString::number(code));
    xml.writeTextElement(QStringLiteral("message"), message);
    xml.writeEndElement();
    // Error replies come without a callback and end after the status block. A callback must close
    // each element it opens, because the next writeEndElement() closes the innermost open one.
    if (body) {
        body(xml);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return http::HttpResponse(200, bytes, "text/xml; charset=utf-8");
}

// Finds the artist by id or, when no id is given, by name; an id wins even if both are present.
// When it returns null it has filled in the failure reply, which the caller returns unchanged;
// otherwise failure is left alone.
const SampleArtist* EchoNestService::artistFor(const Call& call, http::HttpResponse& failure) const
{
    const SampleArtist* artist = nullptr;
    if (call.has(QStringLiteral("id"))) {
        artist = catalogue_->artistWithId(call.value(QStringLiteral("id")));
    } else if (call.has(QStringLiteral("name"))) {
        artist = catalogue_->artistNamed(call.value(QStringLiteral("name")));
    } else {
        failure = reply(5, QStringLiteral("Missing parameter: id or name"));
        return nullptr;
    }
    if (artist == nullptr) {
        // Repeats the choice between id and name so that the message quotes the value that was
        // looked up.
        failure = reply(5, QStringLiteral("The Identifier specified does not exist: %1")
                               .arg(call.value(call.has(QStringLiteral("id")) ? QStringLiteral("id") : QStringLiteral("name"))));
    }
    return artist;
}

// The common writer for suggest, similar, search and topHottt. Name and id are written for each
// artist, the other fields only when a bucket parameter asks for them.
void EchoNestService::writeArtists(QXmlStreamWriter& xml, const QList<const SampleArtist*>& artists, const Call& call)
{
    const QStringList buckets = call.values(QStringLiteral("bucket"));
    xml.writeStartElement(QStringLiteral("artists"));
    for (const SampleArtist* artist : artists) {
        xml.writeStartElement(QStringLiteral("artist"));
        if (buckets.contains(QLatin1String("familiarity"))) {
            // Up to eight significant digits without padding zeros, so one half is written as 0.5.
            xml.writeTextElement(QStringLiteral("familiarity"), QString::number(double(artist->familiarity), 'g', 8));
        }
        if (buckets.contains(QLatin1String("hotttnesss"))) {
            xml.writeTextElement(QStringLiteral("hotttnesss"), QString::number(double(artist->hotttnesss), 'g', 8));
        }
        // A bucket such as "id:abc" asks for the artist's id in catalogue "abc"; mid(3) drops the
        // "id:". Matches are gathered first so that the surrounding element is left out when there
        // are none.
        QList<QPair<QString, QString>> foreign;
        for (const QString& bucket : buckets) {
            if (bucket.startsWith(QLatin1String("id:")) && artist->foreignIds.contains(bucket.mid(3))) {
                foreign.append({bucket.mid(3), artist->foreignIds.value(bucket.mid(3))});
            }
        }
        if (!foreign.isEmpty()) {
            xml.writeStartElement(QStringLiteral("foreign_ids"));
            for (const auto& [catalog, id] : foreign) {
                xml.writeStartElement(QStringLiteral("foreign_id"));
                xml.writeTextElement(QStringLiteral("catalog"), catalog);
                xml.writeTextElement(QStringLiteral("foreign_id"), id);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeTextElement(QStringLiteral("name"), artist->name);
        xml.writeTextElement(QStringLiteral("id"), artist->id);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Only the presence of the name is checked here, so an empty one still reaches the catalogue.
http::HttpResponse EchoNestService::suggest(const Call& call)
{
    if (!call.has(QStringLiteral("name"))) {
        return reply(5, QStringLiteral("Missing parameter: name"));
    }
    const auto found = catalogue_->suggestions(call.value(QStringLiteral("name")), call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) { writeArtists(xml, found, call); });
}

http::HttpResponse EchoNestService::similar(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    // The limit goes to the catalogue, so no total is known here and none is reported, unlike in
    // images or blogs.
    const auto found = catalogue_->similar(*artist, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) { writeArtists(xml, found, call); });
}

http::HttpResponse EchoNestService::search(const Call& call)
{
    if (!call.has(QStringLiteral("name"))) {
        return reply(5, QStringLiteral("Missing parameter: name"));
    }
    // "Y" and "true" in either case turn fuzzy matching on; any other value, or none, leaves it
    // off.
    const bool fuzzy = call.value(QStringLiteral("fuzzy_match")).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0
        || call.value(QStringLiteral("fuzzy_match")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const auto found = catalogue_->search(call.value(QStringLiteral("name")), fuzzy, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) { writeArtists(xml, found, call); });
}

// Needs neither id nor name, as it ranks the catalogue as a whole.
http::HttpResponse EchoNestService::topHottt(const Call& call)
{
    const auto found = catalogue_->hottest(call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) { writeArtists(xml, found, call); });
}

http::HttpResponse EchoNestService::images(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    // Candidates from the picture host come first and the artist's own pictures after them, so a
    // small limit cuts the latter first.
    QStringList all = PictureHostService::candidatesFor(artist->id, call.origin);
    for (const QString& path : artist->picturePaths) {
        all.append(call.absolute(path));
    }
    const QStringList urls = all.mid(0, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(QStringLiteral("start"), QStringLiteral("0"));
        // Counts all pictures before the cut: with five available and results=2, the total is 5
        // and two are written. The start is fixed at 0 because no offset parameter is read.
        xml.writeTextElement(QStringLiteral("total"), QString::number(all.size()));
        xml.writeStartElement(QStringLiteral("images"));
        for (const QString& url : urls) {
            xml.writeStartElement(QStringLiteral("image"));
            xml.writeTextElement(QStringLiteral("url"), url);
            xml.writeStartElement(QStringLiteral("license"));
            xml.writeTextElement(QStringLiteral("type"), QStringLiteral("unknown"));
            xml.writeTextElement(QStringLiteral("attribution"), QStringLiteral("n/a"));
            xml.writeTextElement(QStringLiteral("url"), QString());
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

http::HttpResponse EchoNestService::biographies(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    // Several license parameters widen the filter, as a biography passes when its type equals one
    // of them. Without the parameter all pass.
    const QStringList licenses = call.values(QStringLiteral("license"));
    QList<const SampleBiography*> found;
    for (const SampleBiography& bio : artist->biographies) {
        if (licenses.isEmpty() || licenses.contains(bio.license.type)) {
            found.append(&bio);
        }
    }
    // Taken after the filter but before the cut, so 20 matches with the default limit report 20
    // and write 15. The pointers refer to entries in the catalogue's artist, not to copies.
    const int total = int(found.size());
    found = found.mid(0, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(QStringLiteral("start"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("total"), QString::number(total));
        xml.writeStartElement(QStringLiteral("biographies"));
        for (const SampleBiography* bio : found) {
            xml.writeStartElement(QStringLiteral("biography"));
            xml.writeTextElement(QStringLiteral("text"), bio->text);
            xml.writeTextElement(QStringLiteral("site"), bio->site);
            xml.writeTextElement(QStringLiteral("url"), call.absolute(bio->url));
            xml.writeStartElement(QStringLiteral("license"));
            xml.writeTextElement(QStringLiteral("type"), bio->license.type);
            xml.writeTextElement(QStringLiteral("attribution"), bio->license.attribution);
            xml.writeTextElement(QStringLiteral("attribution-url"), call.absolute(bio->license.attributionUrl));
            xml.writeTextElement(QStringLiteral("url"), call.absolute(bio->license.url));
            xml.writeTextElement(QStringLiteral("version"), bio->license.version);
            xml.writeEndElement();
            // Written only when true; a missing element stands for a complete text.
            if (bio->truncated) {
                xml.writeTextElement(QStringLiteral("truncated"), QStringLiteral("true"));
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

http::HttpResponse EchoNestService::blogs(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    // Compared exactly, so "True" or "1" does not filter, unlike the looser fuzzy_match in
    // search().
    const bool highOnly = call.value(QStringLiteral("high_relevance")) == QLatin1String("true");
    QList<const SampleArticle*> found;
    for (const SampleArticle& blog : artist->blogs) {
        if (!highOnly || blog.highRelevance) {
            found.append(&blog);
        }
    }
    const int total = int(found.size());
    found = found.mid(0, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(QStringLiteral("start"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("total"), QString::number(total));
        xml.writeStartElement(QStringLiteral("blogs"));
        for (const SampleArticle* blog : found) {
            xml.writeStartElement(QStringLiteral("blog"));
            xml.writeTextElement(QStringLiteral("name"), blog->name);
            xml.writeTextElement(QStringLiteral("url"), call.absolute(blog->url));
            xml.writeTextElement(QStringLiteral("summary"), blog->summary);
            // The posting date is optional and its element is left out when unknown.
            if (blog->datePosted.isValid()) {
                xml.writeTextElement(QStringLiteral("date_posted"), isoDate(blog->datePosted));
            }
            xml.writeTextElement(QStringLiteral("date_found"), isoDate(blog->dateFound));
            xml.writeTextElement(QStringLiteral("id"), blog->id);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

http::HttpResponse EchoNestService::reviews(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    // No filter applies here, so the total below is simply the size of the artist's full list.
    const QList<SampleReview> found = artist->reviews.mid(0, call.results());
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(QStringLiteral("start"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("total"), QString::number(artist->reviews.size()));
        xml.writeStartElement(QStringLiteral("reviews"));
        for (const SampleReview& review : found) {
            xml.writeStartElement(QStringLiteral("review"));
            xml.writeTextElement(QStringLiteral("id"), review.id);
            xml.writeTextElement(QStringLiteral("name"), review.name);
            xml.writeTextElement(QStringLiteral("release"), review.release);
            xml.writeTextElement(QStringLiteral("summary"), review.summary);
            xml.writeTextElement(QStringLiteral("url"), call.absolute(review.url));
            xml.writeTextElement(QStringLiteral("image_url"), call.absolute(review.imagePath));
            xml.writeTextElement(QStringLiteral("date_reviewed"), isoDate(review.dateReviewed));
            xml.writeTextElement(QStringLiteral("date_found"), isoDate(review.dateFound));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

http::HttpResponse EchoNestService::urls(const Call& call)
{
    http::HttpResponse failure;
    const SampleArtist* artist = artistFor(call, failure);
    if (artist == nullptr) {
        return failure;
    }
    return reply(0, QStringLiteral("Success"), [&](QXmlStreamWriter& xml) {
        // The outer element holds an inner one of the same name, and both are closed at the end; a
        // reader has to descend two levels to reach the links.
        xml.writeStartElement(QStringLiteral("urls"));
        xml.writeStartElement(QStringLiteral("urls"));
        for (auto it = artist->urlPaths.constBegin(); it != artist->urlPaths.constEnd(); ++it) {
            // The key becomes the element name, so keys in the catalogue must be valid XML names.
            // The results parameter is not used here.
            xml.writeTextElement(it.key(), call.absolute(it.value()));
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

} // namespace lumora::services
