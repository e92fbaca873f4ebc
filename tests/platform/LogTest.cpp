#include "platform/Log.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using lumora::Log;

TEST(Log, RedactedUrlDropsQueryUserInfoAndFragment)
{
    const struct {
        const char* url;
        const char* redacted;
    } cases[] = {
        {"http://127.0.0.1:8765/api/v4/artist/similar?api_key=SECRET&name=Queen", "http://127.0.0.1:8765/api/v4/artist/similar"},
        {"https://user:password@example.test/p#frag", "https://example.test/p"},
        {"https://example.test/plain", "https://example.test/plain"},
        {"http://[::1?api_key=SECRET", "http://[::1"}, // not a valid URL: cut at the query anyway
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Log::redactedUrl(QString::fromLatin1(c.url)), QLatin1String(c.redacted)) << c.url;
    }
}

TEST(Log, LinesGoToTheSinkWhileOneIsSetElseToStandardError)
{
    {
        lumora::test::LogCapture capture;
        testing::internal::CaptureStderr();
        LMLog(QStringLiteral("captured line"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("captured line")});
    }
    testing::internal::CaptureStderr();
    Log::line(QStringLiteral("free line \u00e9"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lumora-music: free line \xc3\xa9\n");
}
