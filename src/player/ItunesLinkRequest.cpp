/*
 * Wraps store links for the affiliate network and opens them by one of two routes. openDirectly()
 * hands the wrapped link straight to the browser, while openURL() requests it first and uses the
 * address the redirects led to. Both rely on encodeUrl(), which asks for the current store at
 * every call. An instance keeps at most one request in operation_: a new one cancels the one
 * before, and either block clears it.
 */
#include "player/ItunesLinkRequest.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "player/AppleStore.h"
#include "player/ItunesHTTPRequestOperation.h"
#include "player/ItunesLinkRequestDelegate.h"

namespace lumora {

namespace {

constexpr double LinkRequestTimeout = 30.0;

} // namespace

ItunesLinkRequest::ItunesLinkRequest() = default;

ItunesLinkRequest::~ItunesLinkRequest()
{
    // The blocks capture this object, so they must be cleared before it goes; cancel() does that.
    if (operation_) {
        operation_->cancel();
    }
}

QString ItunesLinkRequest::encodeUrl(const QUrl& url)
{
    // The link's fully encoded text is the one unambiguous form: an escaped "&" or "=" inside
    // a query value stays escaped, and the affiliate network gets back exactly this link.
    const QString link = url.toString(QUrl::FullyEncoded);
    const AppleStorePtr store = AppleStore::currentStore();
    const QString suffix = store ? store->linkSuffix() : QString();
    const QString format = store ? store->affiliateLink() : QString();
    // Without a store both texts are empty, so past this point the store is not null.
    if (suffix.isEmpty() || format.isEmpty()) {
        return link;
    }
    QString encoded = urlencodedString(link + suffix);
    if (store->doubleEncode()) {
        // The second pass encodes the percent signs of the first: "%26" becomes "%2526", which
        // takes two decodings to undo.
        encoded = urlencodedString(encoded);
    }
    QString wrapped = format;
    const qsizetype slot = wrapped.indexOf(QLatin1String("%@"));
    if (slot < 0) {
        return link;
    }
    // Only the two characters of the first %@ are replaced; percent signs elsewhere in the format
    // stay as they are.
    return wrapped.replace(slot, 2, encoded);
}

void ItunesLinkRequest::openDirectly(const QUrl& url)
{
    if (!UrlOpener::isWebUrl(url)) {
        LMLog(QStringLiteral("A store link that is not a web address is not opened"));
        return;
    }
    // Strict mode rejects malformed text where the tolerant mode would repair it and so change the
    // encoded link.
    const QUrl wrapped(encodeUrl(url), QUrl::StrictMode);
    if (!wrapped.isValid()) {
        return;
    }
    UrlOpener::shared().openUrlFromReply(wrapped);
}

void ItunesLinkRequest::openURL(const QUrl& url)
{
    if (delegate_) {
        delegate_->iTunesLinkDidBegin(url);
    }
    if (operation_) {
        operation_->cancel();
    }
    LMURLRequest request{QUrl(encodeUrl(url), QUrl::StrictMode)};
    request.setTimeoutInterval(LinkRequestTimeout);
    operation_ = std::make_shared<ItunesHTTPRequestOperation>(request);
    const auto opened = [this, sent = request.url()] {
        // The response belongs to the operation, so it is read before operation_ is reset.
        const LMURLResponse& response = operation_->response();
        // The address where the redirects ended, when there were any.
        if (response.url.isValid() && response.url != sent) {
            iTunesURL_ = response.url;
        }
        operation_.reset();
        if (delegate_) {
            delegate_->iTunesLinkWillLoad();
        }
        if (!iTunesURL_.isEmpty()) {
            UrlOpener::shared().openUrlFromReply(iTunesURL_);
        }
    };
    operation_->setCompletionBlocks([opened](const QByteArray&) { opened(); },
                                    [this](const LMError& error) {
                                        operation_.reset();
                                        LMLog(QStringLiteral("iTunes link request failed %1").arg(error.localizedDescription()));
                                        if (delegate_) {
                                            delegate_->iTunesLinkDidFail();
                                        }
                                    });
    operation_->start();
}

} // namespace lumora
