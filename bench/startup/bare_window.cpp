// The yardstick of lumora-bench-startup: the smallest Qt widget window, started the way the
// application starts (same Qt, same platform plugin, same window size).

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1024, 720);
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.show();
    return QApplication::exec();
}
