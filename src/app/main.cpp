#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    // The map renders on its own thread with a context that is made current there.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoraMusic"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora Music"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumora Music"));
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
