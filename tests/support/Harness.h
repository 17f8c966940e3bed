#pragma once
// The real main window offscreen with scripted dialogs and a temporary program folder,
// for integration tests. The port is the real Qt serial adapter; a test points COM<N> at
// its own pseudo-terminal with BENCHTERM_COM<N>.

#include "app/MainWindow.h"
#include "fakes/Fakes.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace bt::test
{

class Harness
{
public:
    Harness();
    ~Harness();

    // Unlocks the port box, types the number and Enter, answering the dialogs in order.
    void openPort(int comm, const std::vector<Answer> &answers);
    // Runs the event loop until the condition holds or the time is up.
    bool waitFor(const std::function<bool()> &condition, int ms = 3000);
    void pump(int ms);
    QString path(const QString &name) const;

    QTemporaryDir dir;
    fake::Journal journal;
    fake::FakeDialogs dialogs{journal};
    std::unique_ptr<DiskFiles> files;
    std::unique_ptr<MainWindow> window;
};

} // namespace bt::test
