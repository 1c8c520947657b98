/*
 * Draws each byte or digit on its own, with equal chances, from QRandomGenerator::system(); hex()
 * gives two characters for each byte asked for.
 */
#include "localcloud/random.h"

#include <QRandomGenerator>

namespace Random {

QByteArray bytes(int count)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

QString hex(int byteCount)
{
    return QString::fromLatin1(bytes(byteCount).toHex());
}

QString digits(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(char('0' + QRandomGenerator::system()->bounded(10)));
    return out;
}

} // namespace Random
