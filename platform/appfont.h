#pragma once

#include <QString>

// Fonts the installation brings with it, made known to the desktop's font
// configuration of this process, so the toolkit finds them among the
// system's fonts when it first lists them. Registering a file with the
// toolkit instead reads the file twice at start-up (once when added, again
// when the toolkit's font list is rebuilt, which adding it forces).
namespace AppFont {

// The family of the font file, or an empty string when the configuration
// would not take the file. Before the toolkit lists its fonts.
QString addToSystemFonts(const QString& path);

} // namespace AppFont
