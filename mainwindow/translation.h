#pragma once

#include <QString>

namespace Translation {

// Loads the translation file fileName (a name such as "CN.qm", relative to
// the install folder) into the shared translator and installs it again, so
// that every open window receives a language-change event and can re-apply
// its texts. False (and a log line) when the file cannot be loaded; the
// translator then keeps what it had.
bool load(const QString& fileName);

// The file named by the user setting [Languages] language.
bool loadChosen();

} // namespace Translation
