#pragma once

#include <QImage>
#include <QString>

namespace lumora {

// What a page gives when the listener shares from it: the map and every content page answer
// these, and the window asks whichever page is visible.
class ShareTextSource {
public:
    virtual ~ShareTextSource() = default;

    // Writes the subject and the body of a mail draft; leaves the image as the caller set it
    // unless the page has a picture to give.
    virtual void prepareEmail(QString* subject, QString* body, QImage* image) = 0;
    // The text of a tweet; writes a picture only when the page has one.
    virtual QString prepareTweet(QImage* image) = 0;
    // The text of a Facebook post; writes a picture only when the page has one.
    virtual QString prepareFacebook(QImage* image) = 0;
};

} // namespace lumora
