#pragma once

#include "platform/BuildSettings.h"
#include "platform/ReachabilityFlagSource.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace lumora::test {

// The bundled local services for one test, on ports of their own: once started, the settings
// file they write is the program's (LUMORA_SETTINGS); at the end they stop and the program's
// settings are read again without it.
class LocalServicesRun {
public:
    LocalServicesRun() = default;
    LocalServicesRun(const LocalServicesRun&) = delete;
    LocalServicesRun& operator=(const LocalServicesRun&) = delete;

    ~LocalServicesRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
        if (started_) {
            qunsetenv("LUMORA_SETTINGS");
            BuildSettings::reload();
        }
    }

    // Writes the settings file into the folder; false when the services did not come up.
    bool start(const QString& folder, const QStringList& moreArguments = {})
    {
        const QString settings = QDir(folder).filePath(QStringLiteral("settings.ini"));
        process_.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-local-services")),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings-out"), settings} + moreArguments);
        if (!process_.waitForStarted(5000) || !waitUntil([&] { return QFileInfo(settings).size() > 0; }, 10000)) {
            return false;
        }
        started_ = true;
        qputenv("LUMORA_SETTINGS", settings.toUtf8());
        BuildSettings::reload();
        return true;
    }

private:
    QProcess process_;
    bool started_ = false;
};

// The program believes itself online for as long as this lives.
class AlwaysOnline : public ReachabilityFlagSource {
public:
    AlwaysOnline() { ReachabilityFlagSource::setShared(this); }
    ~AlwaysOnline() override { ReachabilityFlagSource::setShared(nullptr); }
    std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget&) const override { return ReachabilityFlagReachable; }
};

} // namespace lumora::test
