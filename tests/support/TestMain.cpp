// The main of every test program. ctest runs every test case as a process of its own, but a
// program run whole must give each test the same start: before every test the state the
// platform shares is put back (the environment as the program started with it, fresh XDG
// folders, user defaults, build-setting overrides, the random source, the alert presenter, the
// URL opener, the log sink).

#include "platform/AlertPresenter.h"
#include "platform/BuildSettings.h"
#include "platform/ExtraCertificateAuthority.h"
#include "platform/LeakCheck.h"
#include "platform/Log.h"
#include "platform/RandomSource.h"
#include "platform/SchemeHandlerLookup.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class SharedStateReset : public ::testing::EmptyTestEventListener {
public:
    SharedStateReset(QString root, std::uint64_t seed)
        : root_(std::move(root))
        , seed_(seed)
        , environment_(currentEnvironment())
    {
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const QHash<QByteArray, QByteArray> now = currentEnvironment();
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (!environment_.contains(it.key())) {
                qunsetenv(it.key().constData());
            }
        }
        for (auto it = environment_.begin(); it != environment_.end(); ++it) {
            if (!now.contains(it.key()) || now.value(it.key()) != it.value()) {
                qputenv(it.key().constData(), it.value());
            }
        }
        // Folders of their own: caches, defaults and data files of earlier tests stay behind.
        const QString folder = root_ + QStringLiteral("/test-%1").arg(++count_);
        for (const char* sub : {"cache", "data", "config"}) {
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
        }
        const QByteArray path = folder.toUtf8();
        qputenv("XDG_CACHE_HOME", path + "/cache");
        qputenv("XDG_DATA_HOME", path + "/data");
        qputenv("XDG_CONFIG_HOME", path + "/config");
        qputenv("LUMORA_TEST_HOME", path);
        lumora::UserDefaults::resetStandardForTesting();
        lumora::BuildSettings::clearOverrides();
        lumora::ExtraCertificateAuthority::resetForTesting();
        lumora::AlertPresenter::setShared(nullptr);
        lumora::UrlOpener::setShared(nullptr);
        lumora::SchemeHandlerLookup::setShared(nullptr);
        lumora::Log::setSinkForTesting({});
        lumora::RandomSource::shared().seed(seed_);
    }

private:
    static QHash<QByteArray, QByteArray> currentEnvironment()
    {
        QHash<QByteArray, QByteArray> result;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const QByteArray line(*entry);
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                result.insert(line.left(equals), line.mid(equals + 1));
            }
        }
        return result;
    }

    QString root_;
    std::uint64_t seed_;
    QHash<QByteArray, QByteArray> environment_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumora-test-XXXXXX"));
    if (!home.isValid()) {
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    lumora::prepareLeakCheck();
    // As the application sets it (no shared context, which would load the driver at once).
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoraMusic"));

    // Every test draws the same random numbers unless LUMORA_TEST_SEED asks for others, so that
    // a failure seen once can be seen again.
    bool seedGiven = false;
    const qulonglong seed = qEnvironmentVariable("LUMORA_TEST_SEED").toULongLong(&seedGiven);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SharedStateReset(home.path(), seedGiven ? seed : 1));
    return RUN_ALL_TESTS();
}
