/*
 * A recording opener takes the place of the desktop and shows which URLs UrlOpener lets through.
 * Addresses from server replies must be http or https with a host, while URLs the program makes
 * itself are opened as they are. A refusal is logged by scheme without the query.
 */
#include "platform/UrlOpener.h"

#include "support/LogCapture.h"
#include "support/RecordingUrlOpener.h"

#include <gtest/gtest.h>

using lumora::UrlOpener;

TEST(UrlOpener, UrlsFromRepliesOpenOnlyWhenWebAddresses)
{
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.test/artist", true},
        {"https://example.test/a?b=c#d", true},
        {"HTTPS://EXAMPLE.TEST/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.test", false},
        {"lumoramusic://artist/Queen", false},
        {"ftp://example.test/file", false},
        {"http:///no-host", false},
        {"http:relative", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The recorder is not passed to the call below, yet receives what shared() opens, so it
        // has to exist first. A new one for each case starts with an empty list.
        lumora::test::RecordingUrlOpener opener;
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(UrlOpener::shared().openUrlFromReply(url), c.opened) << c.url;
        EXPECT_EQ(opener.opened, c.opened ? QList<QUrl>{url} : QList<QUrl>{}) << c.url;
    }
}

TEST(UrlOpener, OwnUrlsOpenAsTheyAreAndRefusalsAreLoggedWithoutTheQuery)
{
    lumora::test::RecordingUrlOpener opener;
    lumora::test::LogCapture log;
    const QUrl mail(QStringLiteral("mailto:?SUBJECT=a&BODY=b"));
    EXPECT_TRUE(UrlOpener::shared().openUrl(mail));
    EXPECT_EQ(opener.opened, QList<QUrl>{mail});

    EXPECT_FALSE(UrlOpener::shared().openUrlFromReply(QUrl(QStringLiteral("file:///x?token=SECRET"))));
    // The log covers both calls, so one line means that the mail URL was opened without logging.
    // The assertion also protects first() from an empty list.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("file")));
    EXPECT_FALSE(log.lines().first().contains(QStringLiteral("SECRET")));
}
