/*
 * Reads typed members from a JSON object and remembers the first failure instead of stopping at
 * it. Callers read all they need, then test ok() once; after a failure the values returned are
 * mere placeholders.
 */
#include "localcloud/jsonfields.h"

#include <QJsonValue>

#include <cmath>

JsonFields JsonFields::body(const QJsonValue& json)
{
    JsonFields f(json.toObject());
    // Recorded before any read, so this message wins over the missing members that the empty
    // object would report next.
    if (!json.isObject())
        f.fail(QStringLiteral("the body must be a JSON object"));
    return f;
}

bool JsonFields::present(const char* key)
{
    if (m_object.contains(QLatin1String(key)))
        return true;
    fail(QStringLiteral("member \"%1\" is missing").arg(QLatin1String(key)));
    return false;
}

void JsonFields::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
}

QString JsonFields::text(const char* key)
{
    if (!present(key))
        return QString();
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (!v.isString()) {
        fail(QStringLiteral("member \"%1\" must be a string").arg(QLatin1String(key)));
        return QString();
    }
    return v.toString();
}

qint64 JsonFields::number(const char* key)
{
    if (!present(key))
        return 0;
    const QJsonValue v = m_object.value(QLatin1String(key));
    const double d = v.toDouble();
    // Above 2^53 a double no longer holds every whole number, so larger ids could be altered
    // silently.
    if (!v.isDouble() || std::floor(d) != d || std::fabs(d) > 9007199254740992.0) {
        fail(QStringLiteral("member \"%1\" must be a whole number").arg(QLatin1String(key)));
        return 0;
    }
    return qint64(d);
}

qint64 JsonFields::numberText(const char* key, bool allowEmpty)
{
    const QString t = text(key);
    // An earlier failure of any member also ends here.
    if (!ok())
        return 0;
    if (t.isEmpty() && allowEmpty)
        return 0;
    bool isNumber = false;
    const qint64 n = t.toLongLong(&isNumber);
    if (!isNumber || n < 0) {
        fail(QStringLiteral("member \"%1\" must hold a decimal id").arg(QLatin1String(key)));
        return 0;
    }
    return n;
}
