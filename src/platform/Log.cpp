/*
 * Sends each line either to a test's sink or to syslog and stderr, with one mutex guarding the
 * sink and the opening of syslog.
 */
#include "platform/Log.h"

#include <QByteArray>
#include <QUrl>

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace lumora {

namespace {

struct LogState {
    std::mutex mutex;
    Log::Sink sink;
    bool syslogOpen = false;
};

LogState& state()
{
    // Made on first use, so logging also works while other static objects are being constructed.
    static LogState logState;
    return logState;
}

} // namespace

void Log::line(const QString& text)
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    if (s.sink) {
        // The sink is copied and called without the lock, so it may itself log or replace the
        // sink.
        auto sink = s.sink;
        lock.unlock();
        sink(text);
        return;
    }
    if (!s.syslogOpen) {
        openlog("lumora-music", LOG_PID, LOG_USER);
        s.syslogOpen = true;
    }
    const QByteArray utf8 = text.toUtf8();
    // Passed as an argument, so percent signs in the text are not read as formats.
    syslog(LOG_NOTICE, "%s", utf8.constData());
    std::fprintf(stderr, "lumora-music: %s\n", utf8.constData());
}

QString Log::redactedUrl(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid()) {
        const qsizetype cut = url.indexOf(QLatin1Char('?'));
        return cut < 0 ? url : url.left(cut);
    }
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

void Log::setSinkForTesting(Sink sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

} // namespace lumora

void LMLog(const QString& text)
{
    lumora::Log::line(text);
}
