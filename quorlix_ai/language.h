#pragma once

#include <QString>

// Installs CN.qm or EN.qm from the folder that holds the program for the
// codes "CN" and "EN"; any other code installs nothing. True when installed.
bool applyLanguage(const QString& language);
// No language on the launch line: EN.qm beside the executable, installed
// whether or not it loads.
void applyDefaultLanguage();
