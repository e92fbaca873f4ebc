/*
 * Registers a sink that appends each log line to a list under a mutex, so one thread may log while
 * another reads or counts.
 */
#pragma once

#include "platform/Log.h"

#include <QStringList>

#include <mutex>

namespace lumora::test {

// Collects the program's log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture()
    {
        Log::setSinkForTesting([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    // The sink holds this object's address, so it must be replaced before the members go.
    ~LogCapture() { Log::setSinkForTesting({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Counts matching lines, not occurrences, and respects case.
    int count(const QString& needle) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const QString& line : lines_) {
            n += line.contains(needle) ? 1 : 0;
        }
        return n;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace lumora::test
