#pragma once
// Runs the event loop until a condition holds, for tests of work that ends through the event
// loop (network replies, queued calls). The patience only ends a test that has failed already;
// no time-out of the code under test is waited for in real time.

#include <QCoreApplication>
#include <QElapsedTimer>

template <typename Ready>
bool RunUntil(Ready ready) {
    QElapsedTimer patience;
    patience.start();
    while (!ready()) {
        if (patience.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
