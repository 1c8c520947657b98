#pragma once

#include <QString>
#include <QVector>

// The running processes of this user, read from /proc.
namespace ProcessList {

struct Entry {
    qint64 pid = 0;
    QString executable; // absolute path of the program file
    quint64 startTicks = 0; // start time in clock ticks after boot; 0 when unknown
};

// Whether process a started before process b: the earlier start time, and on
// the same tick the lower process id. Two copies started together thus agree
// on which of them came first.
bool startedBefore(const Entry& a, const Entry& b);

// Processes owned by the calling user whose executable path can be read.
// Entries that vanish or cannot be read while the table is walked are skipped.
QVector<Entry> currentUserProcesses();

// The running program's own executable path; empty when it cannot be read.
QString ownExecutable();

// The running program itself, as the table lists it.
Entry self();

// The executable path of one process; empty for a zombie, a vanished process
// or one whose path cannot be read.
QString executableOf(qint64 pid);

} // namespace ProcessList
