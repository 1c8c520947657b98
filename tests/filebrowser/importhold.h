#pragma once

#include "filebrowser/jobs/importcopy.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

// Holds an import at its copy number `index` (0-based) until the import is
// told to stop (or boundMs passed), and counts the copies made; the hook is
// taken out again when the hold goes.
struct ImportHold
{
    std::atomic_int copies{0};
    ImportHold(int index, int boundMs)
    {
        ImportCopy::setCopyHook([this, index, boundMs](int at, const ImportCopy::Stop& stop) {
            copies = at + 1;
            const QDeadlineTimer bound(boundMs);
            while (at == index && !stop() && !bound.hasExpired())
                QThread::msleep(5);
        });
    }
    ~ImportHold() { ImportCopy::setCopyHook({}); }
    ImportHold(const ImportHold&) = delete;
    ImportHold& operator=(const ImportHold&) = delete;
};
