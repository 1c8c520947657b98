#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a program (never through a shell; a name without "/" is looked for
// in PATH) with its standard input empty and
// its standard error thrown away, and collects its standard output until it
// ends or `finishMs` has passed; a program still running then is killed.
// Output past maxBytes is not kept (the program is stopped there). A
// program that cannot be started yields nothing.
//
// The child is made with posix_spawn, which does not copy the caller's
// address space: a fork of a large program holds its memory map locked
// while the copy is made, and every thread of the program, the window's
// too, waits for it at its next page fault. Many short runs (a thumbnail
// each) made that visible as stalls of the window.
//
// `cancelled`, when given, is asked every few milliseconds from the calling
// thread: once it answers true the program is killed and what it wrote so
// far is returned.
QByteArray spawnedOutput(const QString& program, const QStringList& arguments, int finishMs, qint64 maxBytes,
                         const std::function<bool()>& cancelled = {});
