// The reference for the station's start-up: a minimal Qt Widgets program (a main window
// with one label) started the same way, to the moment its window is shown and the
// event loop runs. Prints "shown" on standard error then, and ends.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Login"), &window));
    window.show();
    QTimer::singleShot(0, [] {
        std::fprintf(stderr, "shown\n");
        std::fflush(stderr);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
