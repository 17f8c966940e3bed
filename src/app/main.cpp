// benchterm: the serial console terminal of the switch preparation bench.

#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("benchterm"));
    bt::MainWindow window;
    window.load();
    return app.exec();
}
