#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace lumora {

class EmbeddedBrowserDelegate;

// A web page inside one of the program's windows (sign-in panels, the video window). The web
// engine behind it lives in a module that is loaded the first time a page is made
// (EmbeddedBrowserModule), so the program starts without it. The class is seen from both sides of
// that module and so has no meta-object of its own: what a page does is told to its delegate.
class EmbeddedBrowser : public QWidget {
public:
    // Both sides of the module are built with it; a module of another version is not used.
    static constexpr int interfaceVersion = 1;

    struct Options {
        // Cookies, cache and storage stay in memory and go with the page.
        bool keepsNothing = false;
        // Whether scripts may ask for windows of their own (a link may, always: its address goes
        // to the delegate).
        bool scriptsMayOpenWindows = true;
    };

    ~EmbeddedBrowser() override = default;

    // Not retained: the delegate clears itself before it goes.
    virtual void setDelegate(EmbeddedBrowserDelegate* delegate) = 0;

    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    // The page's text, handed over once the engine has it; never called after the page goes.
    virtual void toPlainText(std::function<void(const QString&)> result) = 0;
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> result = {}) = 0;

protected:
    explicit EmbeddedBrowser(QWidget* parent)
        : QWidget(parent)
    {
    }
};

} // namespace lumora
