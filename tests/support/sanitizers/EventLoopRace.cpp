// A data race that ThreadSanitizer must report under the project's suppressions: a thread of
// our own and a timer slot on the event loop increment one int with nothing between them. A
// suppression matching any frame of libQt6Core (rather than only the top one) hides it, since
// the slot's side of the race runs from inside Qt's event loop. Registered with ctest in
// ThreadSanitizer builds only; it passes when the report appears.
#include <QCoreApplication>
#include <QTimer>

#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int counter = 0;
    std::thread thread([&] { ++counter; });
    QTimer::singleShot(0, &application, [&] {
        ++counter;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    thread.join();
    return counter == 2 ? 0 : 1;
}
