#pragma once

#include <QString>

// One diagnostic line of the app on standard output, always UTF-8 (some of
// them are Chinese) whatever the locale says. A whole line as one text, so
// that a narrow string literal can only come in as UTF-8: a text stream
// would take it as Latin-1 and garble every Chinese character.
void diagnostic(const QString& line);
