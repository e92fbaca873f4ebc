#include "platform/LeakCheck.h"
#include "platform/SingleInstance.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/QueuedAlertPresenter.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char* argv[])
{
    lumora::prepareLeakCheck();
    // The map renders on its own thread with a context that is made current there. No shared
    // context: Qt would make one with the application object, loading the OpenGL driver before
    // the first window is up; the map makes its own when it is first shown.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoraMusic"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora Music"));
    QApplication::setDesktopFileName(QStringLiteral("lumora-music"));

    // The one argument the desktop passes is an artist URL (Exec=lumora-music %u).
    const QStringList arguments = QApplication::arguments();
    const QString url = arguments.size() > 1 ? arguments.at(1) : QString();

    lumora::SingleInstance instance;
    const QString message = url.isEmpty() ? lumora::SingleInstance::reopenMessage()
                                          : lumora::SingleInstance::urlMessage(url);
    if (instance.forwardToRunningInstance(message)) {
        return 0;
    }
    if (!instance.listen() && instance.forwardToRunningInstance(message)) {
        // Another launch won the race to listen.
        return 0;
    }

    lumora::QueuedAlertPresenter alerts;
    lumora::AlertPresenter::setShared(&alerts);

    lumora::LMLumoraMusicOSXAppDelegate delegate;
    QObject::connect(&instance, &lumora::SingleInstance::messageReceived, &delegate,
        &lumora::LMLumoraMusicOSXAppDelegate::handleInstanceMessage);
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    delegate.window()->show();
    if (!url.isEmpty()) {
        delegate.handleURLEvent(url);
    }
    const int status = QApplication::exec();
    lumora::AlertPresenter::setShared(nullptr);
    return status;
}
