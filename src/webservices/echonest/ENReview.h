/*
 * Holds the details of one review as plain values and declares its ordering by date. Reviews are
 * handled through ENReviewPtr, so a list shares its reviews with other holders, and a change made
 * through one pointer is seen through all. The accessors take no lock.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <compare>
#include <memory>

namespace lumora {

// A review of one of an artist's releases.
class ENReview {
public:
    ENReview() = default;
    // With copying deleted there is no implicit move either, so a review stays one object for its
    // whole life.
    ENReview(const ENReview&) = delete;
    ENReview& operator=(const ENReview&) = delete;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // The title.
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QString& summary() const { return summary_; }
    void setSummary(const QString& summary) { summary_ = summary; }
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    const QString& imageURL() const { return imageURL_; }
    void setImageURL(const QString& imageURL) { imageURL_ = imageURL; }
    // The reviewed release's title.
    const QString& release() const { return release_; }
    void setRelease(const QString& release) { release_ = release; }
    const QDateTime& dateReviewed() const { return dateReviewed_; }
    void setDateReviewed(const QDateTime& date) { dateReviewed_ = date; }
    const QDateTime& dateFound() const { return dateFound_; }
    void setDateFound(const QDateTime& date) { dateFound_ = date; }

    // dateReviewed if it is valid, otherwise dateFound, which may be invalid too.
    QDateTime dateReviewedOrFound() const;
    std::weak_ordering compareByDate(const ENReview& other) const;

private:
    QString identifier_;
    QString name_;
    QString summary_;
    QString url_;
    QString imageURL_;
    QString release_;
    QDateTime dateReviewed_;
    QDateTime dateFound_;
};

using ENReviewPtr = std::shared_ptr<ENReview>;
using ENReviewList = QList<ENReviewPtr>;

} // namespace lumora

// The macro specialises a Qt template, so it stands outside the namespace and spells out the full
// type name.
Q_DECLARE_METATYPE(lumora::ENReviewPtr)
Q_DECLARE_METATYPE(lumora::ENReviewList)
