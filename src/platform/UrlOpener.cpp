/*
 * Decides which links reach the desktop: openUrlFromReply() puts a URL through isWebUrl() and only
 * then calls the virtual openUrl(), so an installed replacement gets the same check. shared()
 * returns the opener set with setShared(), else the desktop one.
 */
#include "platform/UrlOpener.h"

#include "platform/Log.h"

#include <QDesktopServices>

namespace lumora {

namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener*& installed()
{
    static UrlOpener* opener = nullptr;
    return opener;
}

} // namespace

UrlOpener::~UrlOpener() = default;

bool UrlOpener::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host test turns away "http:page", which has the right scheme but names no server.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UrlOpener::openUrlFromReply(const QUrl& url)
{
    if (!isWebUrl(url)) {
        Log::line(QStringLiteral("Refused to open a link that is not a web address (scheme \"%1\")").arg(url.scheme()));
        return false;
    }
    return openUrl(url);
}

UrlOpener& UrlOpener::shared()
{
    if (installed() != nullptr) {
        return *installed();
    }
    static DesktopUrlOpener fallback;
    return fallback;
}

void UrlOpener::setShared(UrlOpener* opener)
{
    installed() = opener;
}

} // namespace lumora
