#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <compare>
#include <memory>

namespace lumora {

// A blog or news article about an artist.
class ENArticle {
public:
    ENArticle() = default;
    ENArticle(const ENArticle&) = delete;
    ENArticle& operator=(const ENArticle&) = delete;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // The title.
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QString& summary() const { return summary_; }
    void setSummary(const QString& summary) { summary_ = summary; }
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    const QDateTime& datePosted() const { return datePosted_; }
    void setDatePosted(const QDateTime& date) { datePosted_ = date; }
    const QDateTime& dateFound() const { return dateFound_; }
    void setDateFound(const QDateTime& date) { dateFound_ = date; }

    // datePosted when it is set, else dateFound (invalid when neither is).
    QDateTime datePostedOrFound() const;
    // Earlier first; an article without a date comes before one with a date.
    std::weak_ordering compareByDate(const ENArticle& other) const;

private:
    QString identifier_;
    QString name_;
    QString summary_;
    QString url_;
    QDateTime datePosted_;
    QDateTime dateFound_;
};

using ENArticlePtr = std::shared_ptr<ENArticle>;
using ENArticleList = QList<ENArticlePtr>;

// The order of two optional dates shared by the records that sort by date: equal when both
// are absent, an absent date before a present one, otherwise the dates' own order.
std::weak_ordering compareOptionalDates(const QDateTime& left, const QDateTime& right);

} // namespace lumora

Q_DECLARE_METATYPE(lumora::ENArticlePtr)
Q_DECLARE_METATYPE(lumora::ENArticleList)
