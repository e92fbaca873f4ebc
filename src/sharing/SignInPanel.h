#pragma once

#include <QStringList>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace lumora {

class SignInWebPage;

// The window in which a listener signs in to a service: one embedded page with a browsing
// profile of its own that keeps nothing on disk (no cookies, no cache). Closing it only hides
// it; closing() tells who is interested, whoever closed it.
class SignInPanel : public QWidget {
    Q_OBJECT
public:
    SignInPanel(const QString& title, const QStringList& allowedHosts, QWidget* parent = nullptr);
    ~SignInPanel() override;

    QWebEngineView* webView() const { return view_; }
    SignInWebPage* page() const { return page_; }

    // Brings the panel to the front and gives it the keyboard.
    void showPanel();

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWebEngineProfile* profile_;
    SignInWebPage* page_;
    QWebEngineView* view_;
};

} // namespace lumora
