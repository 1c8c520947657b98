#pragma once

#include <QString>

// Stopping programs of this user by the file they run from.
namespace ProcessControl {

// Stops every process of the calling user whose executable is the file at
// `executable` (symbolic links resolved): each gets SIGTERM, and those still
// alive after `graceMs` get SIGKILL. The calling process is never stopped,
// and a process that merely mentions the path on its command line is left
// alone. Returns how many processes were asked to stop.
int stopByExecutable(const QString& executable, int graceMs = 2000);

} // namespace ProcessControl
