/*
 * Checks the small record types that hold service data: the starting values and identifier forms
 * of an artist, the reading of a licence from XML, and the date order of articles, reviews and
 * videos. The records are filled through constructors, setters or a parsed node and then read
 * back, with no network involved. One build setting feeds the older identifier form and is cleared
 * again by the test that sets it.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/echonest/ENArticle.h"
#include "webservices/echonest/ENArtist.h"
#include "webservices/echonest/ENLicense.h"
#include "webservices/echonest/ENReview.h"
#include "webservices/echonest/ENVideo.h"

#include "platform/BuildSettings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// A default-built artist starts with scores of 0, one built from identifier and name with -1, so
// the two can be told apart before any score is set.
TEST(ENArtist, ScoresAndIdentifierForms)
{
    const ENArtist read;
    EXPECT_EQ(read.familiarity(), 0.0f);
    EXPECT_EQ(read.hotttnesss(), 0.0f);
    EXPECT_TRUE(read.identifier().isNull());

    BuildSettings::setOverride(settings::EchonestV3IdAuthority, QStringLiteral("id.sample.test"));
    const ENArtist stored(QStringLiteral("ARH6W4X1187B99274F"), QStringLiteral("Hollow Pines"));
    EXPECT_EQ(stored.familiarity(), -1.0f);
    EXPECT_EQ(stored.hotttnesss(), -1.0f);
    EXPECT_TRUE(stored.rdioid().isNull());
    EXPECT_EQ(stored.identifierForAPIVersion(4), QStringLiteral("ARH6W4X1187B99274F"));
    // The authority comes from the setting above, and the path repeats the first two characters of
    // the identifier, "AR", ahead of the full one.
    EXPECT_EQ(stored.identifierForAPIVersion(3), QStringLiteral("music://id.sample.test/~/AR/ARH6W4X1187B99274F"));
    // An unsupported version gives a null string rather than falling back to the plain identifier.
    EXPECT_TRUE(stored.identifierForAPIVersion(5).isNull());
    EXPECT_EQ(stored.description(),
              QStringLiteral("<ENArtist: identifier = ARH6W4X1187B99274F, name = Hollow Pines, familiarity = -1.000000, "
                             "hotttnesss = -1.000000>"));
    BuildSettings::clearOverrides();
}

TEST(ENLicense, ReadsOnlyItsElementChildren)
{
    // Pretty-printed as the service sends it: text nodes between the elements, an unknown child
    // and a comment, none of which may stand for a field.
    const QByteArray xml = "<license>\n"
                           "  <type>cc-by-sa</type>\n"
                           "  <attribution>Wiki &amp; Friends</attribution>\n"
                           "  <!-- a note -->\n"
                           "  <attribution-url>http://127.0.0.1/credits</attribution-url>\n"
                           "  <url>http://127.0.0.1/license</url>\n"
                           "  <extra>ignored</extra>\n"
                           "  <version><![CDATA[3.0]]></version>\n"
                           "</license>\n";
    xmlDoc* document = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    ASSERT_NE(document, nullptr);
    const auto license = ENLicense::licenseWithXMLNode(LMXMLNode(xmlDocGetRootElement(document)));
    // Freed before the fields are read: the licence must hold its own copies, since a pointer into
    // the tree would dangle from here on.
    xmlFreeDoc(document);

    EXPECT_EQ(license->type(), QStringLiteral("cc-by-sa"));
    EXPECT_EQ(license->attribution(), QStringLiteral("Wiki & Friends"));
    EXPECT_EQ(license->urlOfAttribution(), QStringLiteral("http://127.0.0.1/credits"));
    EXPECT_EQ(license->url(), QStringLiteral("http://127.0.0.1/license"));
    // CDATA is a node type of its own in libxml, so a reader that took plain text nodes alone
    // would find this field empty.
    EXPECT_EQ(license->version(), QStringLiteral("3.0"));
}

// The posted or reviewed date wins over the found date, which is used when the first is missing. A
// record with neither sorts before dated ones and is equivalent to another undated one.
TEST(ENRecordDates, OrderByTheirBestDate)
{
    const QDateTime early(QDate(2010, 1, 1), QTime(12, 0), Qt::UTC);
    const QDateTime late(QDate(2011, 6, 1), QTime(12, 0), Qt::UTC);

    ENArticle undated, posted, foundOnly, postedAndFound;
    posted.setDatePosted(late);
    foundOnly.setDateFound(early);
    postedAndFound.setDatePosted(early);
    postedAndFound.setDateFound(late);
    EXPECT_EQ(postedAndFound.datePostedOrFound(), early);
    EXPECT_EQ(foundOnly.datePostedOrFound(), early);

    EXPECT_EQ(undated.compareByDate(undated), std::weak_ordering::equivalent);
    EXPECT_EQ(undated.compareByDate(ENArticle()), std::weak_ordering::equivalent);
    EXPECT_EQ(undated.compareByDate(posted), std::weak_ordering::less);
    EXPECT_EQ(posted.compareByDate(undated), std::weak_ordering::greater);
    EXPECT_EQ(foundOnly.compareByDate(posted), std::weak_ordering::less);
    // One date was posted and the other found, yet they tie: where a date came from plays no part
    // in the order.
    EXPECT_EQ(postedAndFound.compareByDate(foundOnly), std::weak_ordering::equivalent);

    ENReview reviewed, found;
    reviewed.setDateReviewed(early);
    reviewed.setDateFound(late);
    // Lies between the two dates of the other review. Judged by its found date of June 2011, that
    // review would come out greater instead of less.
    found.setDateFound(QDateTime(QDate(2010, 6, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(reviewed.compareByDate(found), std::weak_ordering::less);

    ENVideo older, newer;
    older.setDateFound(early);
    newer.setDateFound(late);
    EXPECT_EQ(newer.compareByDate(older), std::weak_ordering::greater);
}

} // namespace
} // namespace lumora
