/*
 * Compares the whole name first and then each character, so "..." and "a..b" pass while "a/b" is
 * refused.
 */
#include "library/safename.h"

namespace LibraryNames {

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

} // namespace LibraryNames
