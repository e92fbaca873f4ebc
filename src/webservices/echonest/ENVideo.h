/*
 * Holds the details of one video as plain values and declares its ordering by date found. Videos
 * are shared through ENVideoPtr, and the accessors take no lock.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <compare>
#include <memory>

namespace lumora {

// A video of an artist on a video site.
class ENVideo {
public:
    ENVideo() = default;
    // With copying deleted there is no implicit move either, so lists hold pointers to the one
    // object.
    ENVideo(const ENVideo&) = delete;
    ENVideo& operator=(const ENVideo&) = delete;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    // The title under a second name; there is no separate field to keep in step.
    const QString& name() const { return title_; }
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    const QString& site() const { return site_; }
    void setSite(const QString& site) { site_ = site; }
    const QString& imageURL() const { return imageURL_; }
    void setImageURL(const QString& imageURL) { imageURL_ = imageURL; }
    const QDateTime& dateFound() const { return dateFound_; }
    void setDateFound(const QDateTime& date) { dateFound_ = date; }

    std::weak_ordering compareByDate(const ENVideo& other) const;

private:
    QString identifier_;
    QString title_;
    QString url_;
    QString site_;
    QString imageURL_;
    QDateTime dateFound_;
};

using ENVideoPtr = std::shared_ptr<ENVideo>;
using ENVideoList = QList<ENVideoPtr>;

} // namespace lumora

// Stands outside the namespace because the macro specialises a Qt template; it lets the pointer be
// stored in a QVariant.
Q_DECLARE_METATYPE(lumora::ENVideoPtr)
Q_DECLARE_METATYPE(lumora::ENVideoList)
