/*
 * Copies text between QString and wchar_t buffers, ending written text with a zero within the
 * caller's capacity.
 */
#include "kestravine/ilhtwaingrabbermodel.h"

#include <QVector>

namespace WideText {

QString read(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

bool write(const QString& text, wchar_t* buffer, int capacity, bool cut)
{
    if (!buffer || capacity < 1)
        return false;
    QVector<wchar_t> wide(text.size() + 1);
    const int length = text.toWCharArray(wide.data());
    if (length >= capacity && !cut)
        return false;
    // With capacity 4, "abcde" is refused unless cut is set, then stored as "abc" and the
    // terminator.
    const int n = qMin(length, capacity - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = wide[i];
    buffer[n] = 0;
    return true;
}

} // namespace WideText
