#include "app/uStartup.h"

#include "app/fNetW.h"

#include <QApplication>

int RunStation(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorn"));
    TfrmNetW window;
    window.show();
    return app.exec();
}
