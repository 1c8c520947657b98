#pragma once

#include <QString>

// Local sockets live in the user's private runtime folder: one user's copy
// must never answer, or be blocked by, another's.
namespace LocalSocketName {

// The name a program listens under, built from its executable name.
QString forProgram(const QString& programName);

// Connects to the listener of that name and closes again without writing,
// waiting at most timeoutMs. Works before any application object exists.
bool knock(const QString& serverName, int timeoutMs);

} // namespace LocalSocketName
