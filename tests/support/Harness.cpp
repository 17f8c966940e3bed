/*
 * Builds the real main window over a temporary folder with scripted dialogs and drives it with Qt
 * test input and a polled event loop; the files object must exist before the window takes its
 * address, and load runs before the first pump.
 */
#include "Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace bt::test
{

Harness::Harness()
{
    files = std::make_unique<DiskFiles>(dir.path());
    MainWindowOptions o;
    o.dialogs = &dialogs;
    o.files = files.get();
    window = std::make_unique<MainWindow>(o);
    window->load();
    pump(50);
}

Harness::~Harness()
{
    // Closed before it is destroyed, so its close handling runs on a whole window; the last
    // processEvents handles events still pending after teardown.
    window->close();
    window.reset();
    QCoreApplication::processEvents();
}

void Harness::openPort(int comm, const std::vector<Answer> &answers)
{
    QTest::mouseClick(window->text1(), Qt::LeftButton);
    window->text1()->setFocus();
    window->text1()->setText(QString::number(comm));
    // The answers are queued before Enter is pressed, so they are waiting when the dialogs come
    // up.
    for (Answer a : answers)
        dialogs.answer(a);
    QTest::keyClick(window->text1(), Qt::Key_Return);
    pump(20);
}

bool Harness::waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

void Harness::pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
}

QString Harness::path(const QString &name) const
{
    return files->path(name);
}

} // namespace bt::test
