#pragma once

#include <QString>

// File name of the running executable, without its folder.
QString getCurrentProcessName();

// True when another process of this user runs the same executable file name;
// that copy has then been asked to bring its first window to the front.
bool activateExistingInstance();

// Nothing to do on this platform; kept for callers written for others.
void setAppUserModelId(const QString& id);

