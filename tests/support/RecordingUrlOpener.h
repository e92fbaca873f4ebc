#pragma once

#include "platform/UrlOpener.h"

#include <QList>

namespace lumora::test {

// Installs itself as the shared opener and records the URLs instead of opening them.
class RecordingUrlOpener : public UrlOpener {
public:
    RecordingUrlOpener() { UrlOpener::setShared(this); }
    ~RecordingUrlOpener() override { UrlOpener::setShared(nullptr); }

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

} // namespace lumora::test
