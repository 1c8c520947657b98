#pragma once

#include "tests/support/testsupport.h"

#include <QtTest>

namespace SyncTest {

// For "no end is announced" checks: waits (bounded) until a synchroniser's
// watch loop has looked at the state as it is now, then delivers what that
// look emitted. An end it wrongly announced has arrived by then.
template <typename Synchroniser>
bool watchLoopHasLooked(const Synchroniser& synchroniser, int timeoutMs = 30000)
{
    // The look under way may have read the state before the caller's change.
    // A loop that does not run (not started, or over), or sleeps between
    // passes with no nudge waiting, announces nothing.
    const quint64 wanted = synchroniser.watchLooks() + 2;
    if (!QTest::qWaitFor([&] { return synchroniser.watchLooks() >= wanted || !synchroniser.isRunning()
                                      || synchroniser.watchAsleep(); },
                         timeoutMs))
        return false;
    QxTest::processPostedEvents();
    return true;
}

} // namespace SyncTest
