// A second yardstick of lumora-bench-startup: the bare window with the three kinds of control
// every real first window has (a tool button, a label, a line edit). What it adds to the bare
// window is Qt's own first use of its style, its fonts and its text input.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1024, 720);
    window.setWindowTitle(QStringLiteral("Text window"));
    auto* column = new QVBoxLayout(&window);
    auto* button = new QToolButton(&window);
    button->setText(QStringLiteral("Back"));
    column->addWidget(button);
    column->addWidget(new QLabel(QStringLiteral("Lumora Music"), &window));
    column->addWidget(new QLineEdit(&window));
    window.show();
    return QApplication::exec();
}
