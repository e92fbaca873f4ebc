#include "foundation/strings/LMDateAdditions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

using namespace lumora;

namespace {

// Runs the test in another time zone and locale, restoring both afterwards.
class LMDateAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTz_ = qgetenv("TZ");
        savedLocale_ = QLocale();
        // Three hours ahead of UTC, no daylight saving: needs no zone database.
        qputenv("TZ", "XYZ-3");
        tzset();
        // A locale with other digits and another calendar must not change how the service's
        // dates are read.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    }
    void TearDown() override
    {
        qputenv("TZ", savedTz_);
        tzset();
        QLocale::setDefault(savedLocale_);
    }

private:
    QByteArray savedTz_;
    QLocale savedLocale_;
};

qint64 utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

TEST_F(LMDateAdditionsTest, ReadsDatesWithAndWithoutZone)
{
    const struct {
        const char* text;
        qint64 utc;
    } cases[] = {
        {"2011-03-14T15:09:26+0000", utcSeconds(2011, 3, 14, 15, 9, 26)},
        {"2011-03-14T15:09:26-0500", utcSeconds(2011, 3, 14, 20, 9, 26)},
        {"2011-03-14T15:09:26+05:30", utcSeconds(2011, 3, 14, 9, 39, 26)},
        {"2011-03-14T15:09:26Z", utcSeconds(2011, 3, 14, 15, 9, 26)},
        // Without a zone: the current time zone, here three hours ahead.
        {"2011-03-14T15:09:26", utcSeconds(2011, 3, 14, 12, 9, 26)},
        {"2012-02-29T00:00:00", utcSeconds(2012, 2, 28, 21, 0, 0)},
    };
    for (const auto& c : cases) {
        const QDateTime date = dateWithISO8601CombinedFormat(QString::fromUtf8(c.text));
        ASSERT_TRUE(date.isValid()) << c.text;
        EXPECT_EQ(date.toSecsSinceEpoch(), c.utc) << c.text;
    }
}

TEST_F(LMDateAdditionsTest, RejectsAnythingElse)
{
    const char* const cases[] = {
        "2011-03-14",                 // a date without a time
        "",
        "2011-03-14 15:09:26",        // no T
        "2011-03-14T15:09",           // no seconds
        "2011-13-01T00:00:00",        // no 13th month
        "2011-02-29T00:00:00",        // not a leap year
        "2011-03-14T24:00:00",
        "2011-03-14T15:09:26+00",     // incomplete zone
        "2011-03-14T15:09:26+0000 ",  // trailing text
        "2011-03-14T15:09:26.123Z",   // fractions are not part of the form
        "\xd9\xa2\xd9\xa0\xd9\xa1\xd9\xa1-03-14T15:09:26", // Arabic-Indic digits
    };
    for (const char* text : cases) {
        EXPECT_FALSE(dateWithISO8601CombinedFormat(QString::fromUtf8(text)).isValid()) << text;
    }
}
