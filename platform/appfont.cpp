/*
 * Adds a font file to the process's current fontconfig configuration, then searches the
 * application fonts for the entry with the same path to learn its family.
 */
#include "platform/appfont.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

QString AppFont::addToSystemFonts(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const auto* name = reinterpret_cast<const FcChar8*>(file.constData());
    FcConfig* config = FcConfigGetCurrent();
    if (!config || !FcConfigAppFontAddFile(config, name))
        return QString();
    // The first family name, as the toolkit names the font too.
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    // Without an application font set the loop is skipped and the result is empty.
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* fontFile = nullptr;
        FcChar8* family = nullptr;
        // Both strings belong to the pattern and must not be freed here.
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &fontFile) == FcResultMatch
            && file == reinterpret_cast<const char*>(fontFile)
            && FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            return QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    return QString();
}
