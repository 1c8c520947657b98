#pragma once

#include <QTextStream>

// The app's diagnostic lines on standard output, always UTF-8 (some of
// them are Chinese) whatever the locale says.
QTextStream& diagnostics();
