#pragma once

#include <QString>

#include <functional>

namespace lumora {

// The program's one log: each line goes to syslog and to stderr. Never pass a secret or a
// URL's query (API keys travel in queries); use Log::redactedUrl for URLs.
class Log {
public:
    using Sink = std::function<void(const QString& line)>;

    static void line(const QString& text);

    // The URL without its query, user info and fragment: safe to log.
    static QString redactedUrl(const QString& url);

    // Tests capture lines here; while a sink is set, nothing reaches syslog or stderr.
    static void setSinkForTesting(Sink sink);
};

} // namespace lumora

// Shorthand for lumora::Log::line, for the formatted lines the program logs.
void LMLog(const QString& text);
