#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace lumora {

// The base of the main window's pages and the texts a page gives when the listener shares
// from it. The search page is a plain instance; other pages give texts of their own.
class BaseContentView : public QWidget {
    Q_OBJECT
public:
    explicit BaseContentView(QWidget* parent = nullptr);
    ~BaseContentView() override;

    // Writes the subject and the body of a mail draft; leaves the image as the caller set it
    // unless the page has a picture to give.
    virtual void prepareEmail(QString* subject, QString* body, QImage* image);
    // The text of a tweet; writes a picture only when the page has one.
    virtual QString prepareTweet(QImage* image);
    // The text of a Facebook post; writes a picture only when the page has one.
    virtual QString prepareFacebook(QImage* image);
};

} // namespace lumora
