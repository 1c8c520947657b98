#pragma once

#include <QString>

// File name of the running executable, without its folder.
QString getCurrentProcessName();

// True when another process of this user runs the same executable file name;
// that copy has then been asked to bring its first window to the front.
bool activateExistingInstance();

// Where a copy says that its main window was closed and it is winding down:
// a copy started meanwhile waits for it to end instead of giving way. The
// mark holds "<pid> <start ticks>" of the ending copy; a mark of a process
// that is gone means nothing.
QString endingMarkPath(const QString& programName);
void markThisCopyEnding();

// Nothing to do on this platform; kept for callers written for others.
void setAppUserModelId(const QString& id);

