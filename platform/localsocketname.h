#pragma once

#include <QString>

// Local socket names are per user: the temporary folder is shared by every
// account of the machine, and one user's copy must never answer another's.
namespace LocalSocketName {

// The name a program listens under, built from its executable name.
QString forProgram(const QString& programName);

// Connects to the listener of that name and closes again without writing,
// waiting at most timeoutMs. Works before any application object exists.
bool knock(const QString& serverName, int timeoutMs);

} // namespace LocalSocketName
