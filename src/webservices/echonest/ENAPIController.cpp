/*
 * Builds the URL for each artist query and sends it with the request class that can parse the
 * reply. Most methods do both in one go through sendRequestWithURL(); those whose request needs
 * more state create it, fill it in and send it last. What was asked about travels along as an
 * entry under QueryKey. Except for the suggestions, whose request is returned, callers get nothing
 * back from the query methods.
 */
#include "webservices/echonest/ENAPIController.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "webservices/echonest/ENAPIArtistArticleRequest.h"
#include "webservices/echonest/ENAPIArtistBiographyRequest.h"
#include "webservices/echonest/ENAPIArtistImageRequest.h"
#include "webservices/echonest/ENAPIArtistProfileRequest.h"
#include "webservices/echonest/ENAPIArtistReviewRequest.h"
#include "webservices/echonest/ENAPIArtistSearchRequest.h"
#include "webservices/echonest/ENAPIArtistSongsRequest.h"
#include "webservices/echonest/ENAPIArtistSuggestRequest.h"
#include "webservices/echonest/ENAPIArtistURLRequest.h"
#include "webservices/echonest/ENAPIArtistVideoRequest.h"
#include "webservices/echonest/ENAPIHottestArtistsRequest.h"
#include "webservices/echonest/ENAPISimilarArtistSearchRequest.h"

#include <QStringList>

namespace lumora {

namespace {

// The queries below all address this object and differ in their method name.
const QString artistObject = QStringLiteral("artist");

// Wraps the artist asked about as the entries a request starts with.
QVariantMap about(const ENArtistPtr& artist)
{
    return {{LMResultDictionary::QueryKey, LMResultDictionary::queryValue(artist)}};
}

// The same for a query made by text; the pointer is passed on as it is, null included.
QVariantMap about(const LMSharedString& text)
{
    return {{LMResultDictionary::QueryKey, LMResultDictionary::queryValue(text)}};
}

// A null artist gives a null string, so the callers still build and send their request.
QString identifierOf(const ENArtistPtr& artist)
{
    return artist ? artist->identifier() : QString();
}

// Extra data asked for in the similar-artist and name searches: both scores, which readArtist()
// looks for, and one catalogue's identifiers. getProfileOf() sends a longer list of its own.
const QStringList artistBuckets = {QStringLiteral("familiarity"), QStringLiteral("hotttnesss"), QStringLiteral("id:rdio-us-streaming")};

} // namespace

// Takes the key from the build settings and leaves the rest to the overload below.
std::shared_ptr<ENAPIController> ENAPIController::create()
{
    return create(BuildSettings::value(settings::EchonestApiKey));
}

// The result is a shared_ptr, which matters later: getArticlesOf() and getSongsOf() call
// shared_from_this(), and that works only on an object already owned by one.
std::shared_ptr<ENAPIController> ENAPIController::create(const QString& apiKey)
{
    return LMAbstractAPIController::create<ENAPIController>(apiKey);
}

ENAPIController::ENAPIController(QString apiKey)
    : LMAbstractAPIController(std::move(apiKey))
{
}

ENAPIController::~ENAPIController() = default;

QString ENAPIController::defaultBaseURL() const
{
    return BuildSettings::value(settings::EchonestBaseUrl);
}

QString ENAPIController::notificationNameForWillSendRequest() const
{
    return WillSendRequestNotification;
}

QString ENAPIController::notificationNameForDidReceiveReply() const
{
    return DidReceiveReplyNotification;
}

// Passes the controller itself along, so the static URL builder has it at hand with the
// parameters.
QString ENAPIController::apiURLStringForObject(const QString& object, const QString& andMethod,
                                               const ENAPIParameters& withParameters) const
{
    return ENAPIRequest::URLStringForObject(object, andMethod, withParameters, *this);
}

// A null text is sent as an empty name, while the query entry keeps the null pointer. The request
// is returned so that the caller can hold on to it and read its suggestions().
std::shared_ptr<ENAPIArtistSuggestRequest> ENAPIController::suggestArtistsFor(const LMSharedString& text, unsigned limitedTo)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("suggest"),
                                              {{QStringLiteral("name"), text ? *text : QString()}, {QStringLiteral("results"), limitedTo}});
    return sendRequestWithURL<ENAPIArtistSuggestRequest>(url, about(text));
}

void ENAPIController::getSimilarArtistsOf(const ENArtistPtr& artist, unsigned limitedTo, const void* sender)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("similar"),
                                              {{QStringLiteral("id"), identifierOf(artist)},
                                               {QStringLiteral("results"), limitedTo},
                                               {QStringLiteral("bucket"), artistBuckets}});
    QVariantMap entries = about(artist);
    // The sender's entry exists only when one was given, so a missing SenderKey and a null sender
    // mean the same.
    if (sender != nullptr) {
        entries.insert(LMResultDictionary::SenderKey, LMResultDictionary::senderValue(sender));
    }
    sendRequestWithURL<ENAPISimilarArtistSearchRequest>(url, entries);
}

// Sends one request per name, in list order; a repeated name is asked for again, and an empty list
// sends nothing.
void ENAPIController::getArtistsByNames(const QList<LMSharedString>& names, bool withExactMatchesOnly)
{
    for (const LMSharedString& name : names) {
        getArtistByName(name, withExactMatchesOnly);
    }
}

// The flag is turned round for the service: exact matches only means fuzzy_match "N", otherwise
// "Y". The sort puts the most familiar artists first.
void ENAPIController::getArtistByName(const LMSharedString& name, bool withExactMatchesOnly)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("search"),
                                              {{QStringLiteral("name"), name ? *name : QString()},
                                               {QStringLiteral("sort"), QStringLiteral("familiarity-desc")},
                                               {QStringLiteral("fuzzy_match"), withExactMatchesOnly ? QStringLiteral("N") : QStringLiteral("Y")},
                                               {QStringLiteral("bucket"), artistBuckets}});
    sendRequestWithURL<ENAPIArtistSearchRequest>(url, about(name));
}

void ENAPIController::getHottestArtists(int count)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("top_hottt"), {{QStringLiteral("results"), count}});
    // No artist or text is asked about here, so the request goes out without a query entry.
    sendRequestWithURL<ENAPIHottestArtistsRequest>(url);
}

void ENAPIController::getArtistImagesOf(const ENArtistPtr& artist, unsigned limitedTo)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("images"),
                                              {{QStringLiteral("id"), identifierOf(artist)}, {QStringLiteral("results"), limitedTo}});
    sendRequestWithURL<ENAPIArtistImageRequest>(url, about(artist));
}

void ENAPIController::getBiographiesOf(const ENArtistPtr& artist, const QString& withLicense, unsigned limitedTo)
{
    ENAPIParameters parameters = {{QStringLiteral("id"), identifierOf(artist)}, {QStringLiteral("results"), limitedTo}};
    // The test is for null, not for empty: a null license leaves the parameter out, while an empty
    // but non-null string is still added.
    if (!withLicense.isNull()) {
        parameters.append({QStringLiteral("license"), withLicense});
    }
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("biographies"), parameters);
    sendRequestWithURL<ENAPIArtistBiographyRequest>(url, about(artist));
}

void ENAPIController::getBiographiesOf(const ENArtistPtr& artist, unsigned limitedTo)
{
    // The null QString is what tells the overload above to send no license parameter.
    getBiographiesOf(artist, QString(), limitedTo);
}

// Shared by blogs and news. The method name serves twice, as the endpoint and as the collection
// tag in the reply, so "blogs" with the item tag "blog" is read from "//blogs/blog". With no
// result key set, the articles are stored under the collection tag too.
void ENAPIController::getArticlesOf(const ENArtistPtr& artist, const QString& method, unsigned limitedTo, bool highRelevanceOnly,
                                    const QString& itemTag, const QString& notification)
{
    const QString url = apiURLStringForObject(artistObject, method,
                                              {{QStringLiteral("id"), identifierOf(artist)},
                                               {QStringLiteral("results"), limitedTo},
                                               {QStringLiteral("high_relevance"), highRelevanceOnly ? QStringLiteral("true") : QStringLiteral("false")}});
    // Created by hand because parse() needs the tags and the notification name; they are set
    // before the request is sent.
    auto request = LMAbstractAPIRequest::create<ENAPIArtistArticleRequest>(shared_from_this(), url, about(artist));
    request->setCollectionXMLTagName(method);
    request->setItemXMLTagName(itemTag);
    request->setNotificationName(notification);
    sendRequest(request);
}

void ENAPIController::getBlogArticlesOf(const ENArtistPtr& artist, unsigned limitedTo, bool highRelevanceOnly)
{
    getArticlesOf(artist, QStringLiteral("blogs"), limitedTo, highRelevanceOnly, QStringLiteral("blog"), ArtistBlogSearchFinished);
}

void ENAPIController::getNewsArticlesOf(const ENArtistPtr& artist, unsigned limitedTo, bool highRelevanceOnly)
{
    // Collection and item carry the same tag here, which gives the path "//news/news".
    getArticlesOf(artist, QStringLiteral("news"), limitedTo, highRelevanceOnly, QStringLiteral("news"), ArtistNewsSearchFinished);
}

void ENAPIController::getReviewsOf(const ENArtistPtr& artist, unsigned limitedTo)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("reviews"),
                                              {{QStringLiteral("id"), identifierOf(artist)}, {QStringLiteral("results"), limitedTo}});
    sendRequestWithURL<ENAPIArtistReviewRequest>(url, about(artist));
}

void ENAPIController::getURLsOf(const ENArtistPtr& artist)
{
    // No result limit is sent, as the reply is read as a single map of URLs.
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("urls"), {{QStringLiteral("id"), identifierOf(artist)}});
    sendRequestWithURL<ENAPIArtistURLRequest>(url, about(artist));
}

void ENAPIController::getSongsOf(const ENArtistPtr& artist, unsigned limitedTo)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("songs"),
                                              {{QStringLiteral("id"), identifierOf(artist)}, {QStringLiteral("results"), limitedTo}});
    auto request = LMAbstractAPIRequest::create<ENAPIArtistSongsRequest>(shared_from_this(), url, about(artist));
    // Set before sending, since parse() copies this pointer into each song; the songs then share
    // the caller's artist object.
    request->setQueryArtist(artist);
    sendRequest(request);
}

void ENAPIController::getVideosOf(const ENArtistPtr& artist, unsigned limitedTo)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("video"),
                                              {{QStringLiteral("id"), identifierOf(artist)}, {QStringLiteral("results"), limitedTo}});
    sendRequestWithURL<ENAPIArtistVideoRequest>(url, about(artist));
}

// Asks for identifiers from four catalogues as well as both scores. The profile reader stores an
// identifier together with its catalogue name, so another "id:" bucket needs no change there,
// unlike in the artist search, which has a setter for each catalogue it keeps.
void ENAPIController::getProfileOf(const ENArtistPtr& artist)
{
    const QString url = apiURLStringForObject(artistObject, QStringLiteral("profile"),
                                              {{QStringLiteral("id"), identifierOf(artist)},
                                               {QStringLiteral("bucket"),
                                                QStringList{QStringLiteral("id:7digital"), QStringLiteral("id:rdio-us-streaming"),
                                                            QStringLiteral("id:musicbrainz"), QStringLiteral("id:playme"),
                                                            QStringLiteral("familiarity"), QStringLiteral("hotttnesss")}}});
    sendRequestWithURL<ENAPIArtistProfileRequest>(url, about(artist));
}

} // namespace lumora
