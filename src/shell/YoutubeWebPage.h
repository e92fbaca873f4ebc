#pragma once

#include <QWebEnginePage>

namespace lumora {

// The video window's page. It loads what the program gives it and whatever the embedded player
// loads on its own; every navigation the listener starts in it (a link, a form, a new window)
// goes to the browser instead, and the page stays as it was.
class YoutubeWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit YoutubeWebPage(QObject* parent = nullptr);
    ~YoutubeWebPage() override;

    // Whether a navigation of this kind stays in the page.
    static bool staysInPage(NavigationType type);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // A page made for a link that asked for a window of its own: it hands the link's address to
    // the browser and goes.
    bool forwardsFirstNavigation_ = false;
};

} // namespace lumora
