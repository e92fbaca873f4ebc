#pragma once

#include <QUrl>

namespace lumora {

// Opens web pages, mail drafts and store links in the listener's default applications.
class UrlOpener {
public:
    virtual ~UrlOpener();

    // A URL the program built itself (mailto:, its own links): opened as it is.
    virtual bool openUrl(const QUrl& url) = 0;

    // A URL that came in a reply: opened only when it is http or https, so a peer cannot make
    // the desktop run a file: or custom-scheme handler.
    bool openUrlFromReply(const QUrl& url);

    static bool isWebUrl(const QUrl& url);

    static UrlOpener& shared();
    // Installs an opener the caller keeps alive; nullptr restores the desktop one.
    static void setShared(UrlOpener* opener);
};

} // namespace lumora
